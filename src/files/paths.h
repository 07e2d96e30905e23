// Path texts and directory listings for the file commands and the browser.
// Paths are byte strings as the operating system gives them.
#pragma once

#include "core/types.h"
#include "platform/fs.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// Text up to the last "/", trailing "/" removed unless only "/" remain; "" without "/".
std::string parent_path(const std::string& path);
// The text after the last "/".
std::string last_component(const std::string& path);
// Lower case by the Unicode simple mapping (for sorting and type-ahead).
Text unicode_lower(const Text& t);
// dir + "/" + name, without doubling the "/" of the root.
std::string join_path(const std::string& dir, const std::string& name);
// Absolute (joined to the working directory) and lexically normalised.
std::string absolute_normalised(const std::string& path);

// The text shown after "Open error: " and the like; "not enough memory." for
// an allocation failure (or a size past the library's limit) rather than the
// library's own name for it.
Text error_text(const std::exception& e);

// Where a name that is a link leads, for the questions before a save: " (a
// link to /x/y)", or " (it is now a link to /x/y)" where the name was no link,
// or led elsewhere, in known; for a link that reaches no file, why (" (a link
// that leads back to itself)"). Nothing for a name that is no link. path: the
// place in the text where the link leads, which a question may shorten.
struct LinkNote {
    Text text;
    TextPart path;
};
LinkNote link_note(const FileIdentity& now, const FileIdentity* known);

// Both paths exist and name the same file (device and inode).
bool same_existing_file(const std::string& a, const std::string& b);

struct BrowserEntry {
    std::string name;
    bool is_dir = false;
    std::string size_text;
    std::string date_text;
};

std::string format_file_size(std::uint64_t size);
std::vector<BrowserEntry> list_directory(const std::string& directory, bool hide_dotfiles);
