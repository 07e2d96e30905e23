// The rescue file: where unsaved text goes when the editor has to end without
// the user (a hang-up, a termination signal, a terminal that is gone, an
// error). It stands beside the document as "novel.save.odt", else in the home
// or the temporary folder, never over anything. The name rule and the safe
// writing of the file are the platform's (platform/fs.h): saves that write
// into the file itself leave their copy under the same names.
#pragma once

#include "core/types.h"
#include "platform/fs.h"

#include <optional>
#include <string>
#include <vector>

// The last component of the file a save would write: plain-text names as they
// are, other names as ODT (".odt" added unless there), "inkwren.odt" unnamed.
std::string rescue_saved_name(const std::optional<std::string>& filepath);

// Folders tried, in order: the document's own (the current one for an
// unnamed document) unless others may replace files there, the home folder,
// the temporary folder (rescue_folders).
std::vector<std::string> rescue_directories(const std::optional<std::string>& filepath,
                                            const std::optional<std::string>& home);

// Writes the document to a new rescue file with the writer of its format and
// returns the file's path; when that writer refuses the document, as plain
// text ("name.save.txt"). Folders that refused it are added to refused.
// Raises FsError when no folder takes it, leaving no rescue file behind.
std::string write_rescue_file(const DocumentContent& doc, const std::optional<std::string>& filepath,
                              const std::optional<std::string>& home, std::vector<std::string>* refused = nullptr);

// The newest rescue file of the document, in any folder a rescue of it may go
// to, that is ours and newer than the document itself (any, when the document
// does not exist): a rescue in the document's format or as plain text, or the
// copy of a save into the file itself that did not complete. None otherwise.
std::optional<std::string> find_rescue_file(const std::optional<std::string>& filepath,
                                            const std::optional<std::string>& home = std::nullopt);
