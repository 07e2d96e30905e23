// File-system helpers. Every file the editor writes goes through
// atomic_write_file: a temporary file beside the target, fsync, rename.
#pragma once

#include <stdexcept>
#include <functional>
#include <string>
#include <string_view>

// Raised with a short human text (strerror style, e.g. "Permission denied: /x/y").
struct FsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes data to path atomically: a temporary file in the target's directory
// (following a symlink to its target; its name always within the directory's
// name limit), full write, fsync, the old file's mode, owner and group kept
// (0666 & ~umask for a new file, as an ordinary create gives), rename over the
// target, fsync of the directory. Temporaries that a killed save of the same
// target left behind are removed first. On any failure the old file is
// untouched, the temporary removed, and FsError raised.
// Refuses, before touching anything, a destination that is a directory, is not
// a regular file ("Not a regular file: <path>") or may not be written by the
// user ("Permission denied: <path>").
// Where a rename would not keep the file as the user knows it (it has other
// hard links, its owner or group cannot be given to a new file, or the
// directory takes no new files but the file is writable), the new content is
// written into the file itself and the old bytes are put back if that fails.
void atomic_write_file(const std::string& path, const std::string& data);

// Reads a whole regular file. Refuses anything that is not a regular file
// (FIFO, device, directory) before reading, so nothing can hang. Raises FsError.
std::string read_regular_file(const std::string& path);
// The longest file name the directory takes (255 when it cannot be told).
size_t name_max(const std::string& dir);
// The same, handing the bytes over block by block as they are read, so that a
// reader that converts them never holds the whole file twice.
void read_regular_file_blocks(const std::string& path, const std::function<void(std::string_view)>& take);

// Test seam: when set, atomic_write_file fails with this error text after the
// temporary file was written and before the rename, or, when writing into the
// file itself, after half of the new bytes were written (empty: no failure).
void set_atomic_write_failure_for_tests(const std::string& error_text);

// Whether something (file, directory, ...) stands at path, following links:
// a link whose target is missing counts as nothing.
bool path_exists(const std::string& path);
