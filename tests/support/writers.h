// Document writers for tests, built on the producers the editor saves with:
// a file written here is made by the same producer and the same atomic write
// as a save, only without the identity check of the file being replaced.
#pragma once

#include "formats/odt.h"
#include "formats/plain_text.h"
#include "platform/fs.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Everything a producer makes, collected in memory.
inline std::string produced_bytes(const ContentProducer& produce) {
    std::string out;
    produce([&](std::string_view bytes) { out.append(bytes); });
    return out;
}

// The plain-text file's bytes (lines joined by LF, no final LF).
inline std::string plain_text_bytes(const std::vector<Text>& lines) {
    return produced_bytes(plain_text_producer(lines));
}

// Writes a plain-text file atomically. Raises FsError.
inline void write_plain_text(const std::vector<Text>& lines, const std::string& dest_path) {
    atomic_write_file(dest_path, plain_text_producer(lines));
}

// The package's bytes: over the package at source_path when given (its
// members kept), else built from the templates.
inline std::string odt_package_bytes(const std::vector<Text>& lines, const std::optional<std::string>& source_path,
                                     const std::vector<SpanList>* fmt_lines, const std::set<int>* pagebreak_lines) {
    return produced_bytes(odt_package_producer(lines, source_path, fmt_lines, pagebreak_lines));
}

// Writes a package atomically, as odt_package_bytes makes it.
inline void write_odt(const std::vector<Text>& lines, const std::string& dest_path,
                      const std::optional<std::string>& source_path = std::nullopt,
                      const std::vector<SpanList>* fmt_lines = nullptr,
                      const std::set<int>* pagebreak_lines = nullptr) {
    atomic_write_file(dest_path, odt_package_producer(lines, source_path, fmt_lines, pagebreak_lines));
}
