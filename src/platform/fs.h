// File-system helpers. Every file the editor writes goes through
// atomic_write_file: a temporary file beside the target, fsync, rename.
#pragma once

#include <stdexcept>
#include <string>

// Raised with a short human text (strerror style, e.g. "Permission denied: /x/y").
struct FsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes data to path atomically: a temporary file in the target's directory
// (following a symlink to its target), full write, fsync, the old file's mode
// kept (0666 & ~umask for a new file, as an ordinary create gives), rename over
// the target, fsync of the directory. On any failure the old file is
// untouched, the temporary removed, and FsError raised.
void atomic_write_file(const std::string& path, const std::string& data);

// Reads a whole regular file. Refuses anything that is not a regular file
// (FIFO, device, directory) before reading, so nothing can hang. Raises FsError.
std::string read_regular_file(const std::string& path);

// Test seam: when set, atomic_write_file fails with this error text after the
// temporary file was written and before the rename (empty: no failure).
void set_atomic_write_failure_for_tests(const std::string& error_text);

// Whether something (file, directory, ...) stands at path, following links:
// a link whose target is missing counts as nothing.
bool path_exists(const std::string& path);
