// Plain UTF-8 text documents (.txt, .md, .fountain): raw source, no formatting.
#pragma once

#include "core/types.h"
#include "platform/fs.h"

#include <string>
#include <vector>

// Reads a whole file: invalid UTF-8 becomes U+FFFD, every line end (LF, CR,
// CRLF, VT, FF, FS, GS, RS, NEL, LS, PS) splits a line; bytes_not_utf8 tells
// whether anything was replaced. Raises FsError.
DocumentContent read_plain_text(const std::string& path);

// The file's bytes (lines joined by LF, no final LF), produced line by line:
// the lines must outlive the producer.
ContentProducer plain_text_producer(const std::vector<Text>& lines);
