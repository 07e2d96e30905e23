// The rescue file: where unsaved text goes when the editor has to end without
// the user (a hang-up, a termination signal, a terminal that is gone). It
// stands beside the document as "novel.save.odt", never over anything.
#pragma once

#include "core/types.h"

#include <optional>
#include <string>
#include <vector>

// Rescue names tried per directory: "novel.save.odt", "novel.save.1.odt", ...
constexpr int RESCUE_NAME_TRIES = 100;

// The n-th rescue name for the file a save of the document would write
// (saved_name: its last component, e.g. "novel.odt"). The document's name is
// shortened when the result would not fit the directory's file-name limit.
std::string rescue_file_name(const std::string& saved_name, int n, size_t name_limit = 255);

// The last component of the file a save would write: plain-text names as they
// are, other names as ODT (".odt" added unless there), "inkwren.odt" unnamed.
std::string rescue_saved_name(const std::optional<std::string>& filepath);

// Directories tried, in order: the document's own (the current one for an
// unnamed document), then the home directory.
std::vector<std::string> rescue_directories(const std::optional<std::string>& filepath,
                                            const std::optional<std::string>& home);

// Creates the first free rescue name in the first directory that takes it
// (empty, with the document's permissions, so nothing else can take the
// name) and returns its path. Raises FsError with the last reason.
std::string reserve_rescue_file(const std::optional<std::string>& filepath, const std::optional<std::string>& home);

// Writes the document to a new rescue file with the writer of its format and
// returns the file's path. Raises on failure, leaving no rescue file behind.
std::string write_rescue_file(const DocumentContent& doc, const std::optional<std::string>& filepath,
                              const std::optional<std::string>& home);

// The newest rescue file beside the document that is newer than the
// document itself (any, when the document does not exist); none otherwise.
std::optional<std::string> find_rescue_file(const std::optional<std::string>& filepath,
                                            const std::optional<std::string>& home = std::nullopt);
