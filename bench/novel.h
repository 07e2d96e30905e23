// The benchmarks' reference document, made here so that every clone can make
// it: a novel of plain words as novel.txt and novel.odt.
#pragma once

#include <string>

struct NovelShape {
    long words = 1'000'000;
    // One line per sentence (10 words) instead of paragraphs of 100 words.
    bool short_lines = false;
};

// Writes dir/novel.txt and dir/novel.odt (dir is made when missing) and
// returns the number of paragraphs. The same shape always gives the same
// text: every 50th paragraph opens a chapter ("# Chapter N"), which in the
// ODT also starts a new page, and about one word in twenty is bold, italic or
// both there. Throws std::runtime_error when a file cannot be written.
long write_novel(const std::string& dir, const NovelShape& shape);

// This process image's peak resident memory in bytes (VmHWM), -1 when it
// cannot be read. (ru_maxrss would carry the spawning parent's peak over
// exec; writing 5 to /proc/self/clear_refs starts the count again.)
long long peak_resident_bytes();
