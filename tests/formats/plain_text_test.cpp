/*
 * Tests the plain-text reader and writer on files in a temporary directory. Reading splits bytes
 * into lines at any line-end character and turns bytes that are not UTF-8 into U+FFFD. Writing
 * joins lines with line feeds and replaces the whole file, and paths that are not regular files
 * are refused. A randomised test checks the one-pass reader against a reference that decodes first
 * and splits after, including inputs that cross the 64 KiB block boundary.
 */
#include "formats/plain_text.h"
#include "platform/fs.h"
#include "platform/utf8.h"
#include "support/temp_dir.h"
#include "support/writers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <random>

namespace {

struct ReadCase {
    std::string bytes;
    std::vector<Text> lines;
};

TEST(PlainText, ReadSplitsLinesAndReplacesBadUtf8) {
    // One U+FFFD, the character a malformed sequence reads as; the cases concatenate it into
    // expected lines.
    const Text R(1, U'\uFFFD');
    // An empty file and a file holding only one line end each read as one empty line. A final line
    // end adds no line, though "a\n\n" gives two, and CR LF is one end. A lone 0x85 byte is
    // malformed, not a line end, and each byte of the three-byte sequence reads as its own U+FFFD.
    const ReadCase cases[] = {
        {"", {U""}},
        {"\n", {U""}},
        {"a\n", {U"a"}},
        {"a\n\n", {U"a", U""}},
        {"\n\na", {U"", U"", U"a"}},
        {"a\r\nb\rc\n", {U"a", U"b", U"c"}},
        {"one\x0ctwo", {U"one", U"two"}},
        {"a\x0b" "b\x1c" "c\x1d" "d\x1e" "e", {U"a", U"b", U"c", U"d", U"e"}},
        {"a\xc2\x85" "b", {U"a", U"b"}},
        {"a\xe2\x80\xa8" "b\xe2\x80\xa9" "c", {U"a", U"b", U"c"}},
        {"a\x85" "b", {U"a" + R + U"b"}},
        {"\xe2\x82", {R}},
        {"\xff", {R}},
        {"\xed\xa0\x80", {R + R + R}},
        {"\xef\xbb\xbfhi\tthere\x01 ", {U"\uFEFFhi\tthere\x01 "}},
        {std::string("nul\0in", 6), {Text(U"nul\0in", 6)}},
    };
    TempDir dir;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        DocumentContent doc = read_plain_text(dir.write("f.txt", c.bytes));
        EXPECT_EQ(doc.lines, c.lines);
        // Plain text has no formatting: one empty span list per line and no page breaks.
        EXPECT_EQ(doc.fmt_lines, std::vector<SpanList>(c.lines.size()));
        EXPECT_TRUE(doc.pagebreak_lines.empty());
    }
}

TEST(PlainText, WriteJoinsWithLineFeedsAndReplacesTheWholeFile) {
    TempDir dir;
    // The file starts at 1000 bytes, so any leftover x after a shorter write would fail the
    // comparison.
    std::string path = dir.write("f.txt", std::string(1000, 'x'));
    // No trailing line feed is added, so {""} writes an empty file; a BOM, U+2028 and CR inside a
    // line are written unchanged.
    struct {
        std::vector<Text> lines;
        std::string bytes;
    } cases[] = {
        {{U""}, ""},
        {{U"a", U""}, "a\n"},
        {{U"\uFEFFa", U"b\u2028c\rd"}, "\xef\xbb\xbf" "a\nb\xe2\x80\xa8" "c\rd"},
        {{U"caf\u00e9", U"", U"end"}, "caf\xc3\xa9\n\nend"},
    };
    for (const auto& c : cases) {
        write_plain_text(c.lines, path);
        EXPECT_EQ(TempDir::read(path), c.bytes);
    }
    // A line holding a line end splits when read back.
    write_plain_text({U"b\u2028c"}, path);
    EXPECT_EQ(read_plain_text(path).lines, (std::vector<Text>{U"b", U"c"}));
}

TEST(PlainText, FailedWriteLeavesTheOldFileUntouched) {
    TempDir dir;
    std::string path = dir.write("f.txt", "old content\n");
    // The failure must be cleared afterwards, or every later write in the process would throw too.
    set_atomic_write_failure_for_tests("No space left on device");
    EXPECT_THROW(write_plain_text({U"new"}, path), FsError);
    set_atomic_write_failure_for_tests("");
    EXPECT_EQ(TempDir::read(path), "old content\n");
    // A missing parent folder throws FsError; it is not created.
    EXPECT_THROW(write_plain_text({U"x"}, dir.file("missing/dir/f.txt")), FsError);
}

TEST(PlainText, NonRegularFilesAreRefusedBeforeAnyRead) {
    TempDir dir;
    std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO, a directory, a device and a missing file must each throw FsError.
    for (const std::string& path : {fifo, dir.path(), std::string("/dev/null"), dir.file("absent.txt")}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(read_plain_text(path), FsError);  // a FIFO would hang a plain read
    }
}

}  // namespace

// The reader splits and decodes in one pass; it must agree with decoding the
// whole file first and splitting the characters after, on any bytes at all.
TEST(PlainText, ReadAgreesWithDecodingFirstThenSplitting) {
    // Splits on LF through CR, FS through RS, U+0085, U+2028 and U+2029, taking CR LF as one end.
    auto reference = [](const std::string& bytes) {
        Text text = utf8_decode_replace(bytes);
        auto is_end = [](char32_t c) {
            return (c >= 0x0A && c <= 0x0D) || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2028 || c == 0x2029;
        };
        std::vector<Text> lines;
        size_t start = 0, i = 0;
        while (i < text.size()) {
            if (!is_end(text[i])) {
                ++i;
                continue;
            }
            lines.emplace_back(text, start, i - start);
            i += (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ? 2 : 1;
            start = i;
        }
        // A non-empty last piece becomes a line; an empty text still gives one empty line.
        if (start < text.size() || lines.empty()) lines.emplace_back(text, start);
        return lines;
    };
    // Whether the file held bytes that are not UTF-8, also when they straddle blocks.
    auto not_utf8 = [](const std::string& bytes) {
        try {
            utf8_decode(bytes);
            return false;
        } catch (const Utf8Error&) {
            return true;
        }
    };
    auto check = [&](const std::string& path, const std::string& bytes) {
        DocumentContent doc = read_plain_text(path);
        ASSERT_EQ(doc.lines, reference(bytes));
        // bytes_not_utf8 must be set exactly when strict decoding of the whole input throws.
        ASSERT_EQ(doc.bytes_not_utf8, not_utf8(bytes));
    };
    // CR and LF come separately so random joins form CR LF pairs; 0x1F and tab are not line ends.
    const std::string pieces[] = {"a", "plain ascii words ", "\n", "\r", "\r\n", "\x0b", "\x1c", "\x1e", "\x1f", "\x09",
                            "\xc2\x85", "\xc2", "\x85", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80", "\xe2",
                            "\xf0\x9f\x98\x80", "\xf0\x9f", "\xc3\xa9", "\xff", "\xed\xa0\x80", std::string(1, '\0')};
    // A fixed seed builds the same inputs on every run, so a failure reproduces.
    std::mt19937 rng(7);
    TempDir dir;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        int n = static_cast<int>(rng() % 30);
        for (int k = 0; k < n; ++k) bytes += pieces[rng() % std::size(pieces)];
        SCOPED_TRACE(testing::PrintToString(bytes));
        check(dir.write("r.txt", bytes), bytes);
    }
    // The file arrives in blocks of 64 KiB: line ends and characters of
    // several bytes that straddle a block boundary.
    for (int round = 0; round < 400; ++round) {
        // 65532 to 65539 filler bytes put the 64 KiB mark up to four bytes either side of the
        // filler's end.
        std::string bytes(65536 - 4 + round % 8, 'a');
        for (int k = static_cast<int>(rng() % 8); k > 0; --k) bytes += pieces[rng() % std::size(pieces)];
        SCOPED_TRACE(round);
        check(dir.write("r.txt", bytes), bytes);
    }
}
