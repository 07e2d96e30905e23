/*
 * Path strings are worked on as '/'-separated text, without asking the file system, except where
 * the working directory or a file's stat is needed. list_directory builds the rows the file
 * browser shows: ".." unless at the root, then subdirectories, then documents, each group in
 * case-insensitive name order, with size and date text. unicode_lower supplies the case-blind key
 * used both for that order and for the browser's type-ahead. The message helpers turn exceptions
 * and symbolic-link facts into text for prompts.
 */
#include "files/paths.h"

#include "platform/utf8.h"
#include "tables/constants.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <stdexcept>
#include <cwctype>

namespace {

// Compared byte for byte; callers pass lower-cased names so ".ODT" also matches ".odt".
bool ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// ASCII letters are mapped directly; other code points go through std::towlower, so their result
// depends on the C locale in effect.
Text unicode_lower(const Text& t) {
    Text out = t;
    for (char32_t& c : out) {
        if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
        else if (c >= 0x80) c = static_cast<char32_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return out;
}


// Text before the last slash, with trailing slashes dropped: "/a/b" gives "/a", "/a" gives "/" (a
// head of only slashes is kept whole), "/" gives "/" itself, and "name" gives "". Callers detect
// the root by the result equalling the input.
std::string parent_path(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    std::string head = path.substr(0, slash + 1);
    if (head.find_first_not_of('/') == std::string::npos) return head;
    while (!head.empty() && head.back() == '/') head.pop_back();
    return head;
}

// "/a/b" gives "b", "/a/" gives "", and a path without a slash is returned whole.
std::string last_component(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A slash is added only when dir does not already end in one, so "/" and "x" give "/x", and an
// empty dir also gives "/x".
std::string join_path(const std::string& dir, const std::string& name) {
    std::string out;
    out.reserve(dir.size() + 1 + name.size());
    out.append(dir);
    if (out.empty() || out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

// Purely textual: symbolic links are not resolved, so "/a/link/.." becomes "/a" wherever the link
// points. A relative path is joined to the working directory, or to "/" when getcwd fails. For
// example "/x/./y/../z" becomes "/x/z", and ".." never climbs above the root.
std::string absolute_normalised(const std::string& path) {
    std::string p = path;
    if (p.empty() || p[0] != '/') {
        char* c = ::getcwd(nullptr, 0);
        std::string cwd(c ? c : "/");
        free(c);
        p = p.empty() ? cwd : join_path(cwd, p);
    }
    // Exactly two leading slashes are kept, since POSIX leaves their meaning to the system; three
    // or more collapse to one.
    bool two = p.size() >= 2 && p[0] == '/' && p[1] == '/' && (p.size() == 2 || p[2] != '/');
    std::vector<std::string> parts;
    size_t i = 0;
    // The condition is i <= size so the component after the last slash is also read; j + 1 past
    // the end stops the loop.
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string comp = p.substr(i, j - i);
        if (comp.empty() || comp == ".") {
        } else if (comp == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(comp);
        }
        i = j + 1;
    }
    std::string out = two ? "//" : "/";
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += '/';
        out += parts[k];
    }
    return out;
}

// Allocation and length errors get a fixed short message; any other exception shows its what()
// text, decoded with replacement.
Text error_text(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e))
        return MSG_OUT_OF_MEMORY_SHORT;
    return utf8_decode_replace(e.what());
}

// Non-links give an empty note. For a link the text is " (a link to END)", and note.path holds
// END's start and length in code points within note.text, which the caller shifts by the length of
// the text placed before the note.
LinkNote link_note(const FileIdentity& now, const FileIdentity* known) {
    if (!now.is_link) return {};
    // The end as the system resolves it, so that no ".." or linked folder in
    // the link's text can make it look like another file.
    LinkProblem words{"a link to ", link_end(now), ""};
    if (!now.exists) {
        words = link_problem(now);
    } else if (known && !(known->is_link && known->link_target == now.link_target)) {
        words.before = "it is now a link to ";
    }
    LinkNote note;
    note.text = U" (" + utf8_decode_replace(words.before);
    const Text end = utf8_decode_replace(words.end);
    note.path = {note.text.size(), end.size()};
    note.text += end + utf8_decode_replace(words.after) + U")";
    return note;
}

// stat follows links, so two names are the same file when device and inode match; an empty name or
// a failed stat gives false.
bool same_existing_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (a.empty() || b.empty()) return false;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Below 1024 bytes the exact count is shown, such as "512B". Otherwise the size is divided by 1024
// until under 1024, with one decimal: 1536 gives 1.5 and "1.5K". Anything past G is shown in T.
std::string format_file_size(std::uint64_t size) {
    if (size < 1024) return std::to_string(size) + "B";
    static const char* units[] = {"K", "M", "G"};
    double v = static_cast<double>(size) / 1024.0;
    for (const char* u : units) {
        if (v < 1024.0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.1f%s", v, u);  // round-half-even on the exact binary value
            return buf;
        }
        v /= 1024.0;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1fT", v);
    return buf;
}

// An empty result means opendir failed or readdir reported an error part way through. Sorting is
// stable, so names with equal lower-cased keys keep readdir order.
std::vector<BrowserEntry> list_directory(const std::string& directory, bool hide_dotfiles) {
    std::vector<BrowserEntry> result;
    // Closed however the listing ends, also when it runs out of memory.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
    if (!dir) return result;
    DIR* d = dir.get();
    struct Named {
        std::string name;
        bool is_dir;
        Text key;
    };
    std::vector<Named> names;
    bool failed = false;
    while (true) {
        // readdir returns null both at the end and on error, and only errno tells them apart, so
        // it is cleared before each call.
        errno = 0;
        struct dirent* e = ::readdir(d);
        if (!e) {
            failed = errno != 0;
            break;
        }
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        struct stat st;
        // stat follows links, so a link to a directory is listed as one; a name whose stat fails
        // counts as a file.
        bool is_dir = ::stat(join_path(directory, n).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        names.push_back({n, is_dir, unicode_lower(utf8_decode_replace(n))});
    }
    dir.reset();
    if (failed) return result;
    std::stable_sort(names.begin(), names.end(), [](const Named& a, const Named& b) {
        if (a.is_dir != b.is_dir) return a.is_dir;
        return a.key < b.key;
    });
    // The ".." row is added before the dotfile filter runs, so it stays even when dotfiles are
    // hidden.
    if (parent_path(directory) != directory) result.push_back({"..", true, "", ""});
    for (const Named& n : names) {
        if (hide_dotfiles && !n.name.empty() && n.name[0] == '.') continue;
        std::string full = join_path(directory, n.name);
        if (!n.is_dir) {
            std::string lower = utf8_encode(n.key);
            if (!ends_with(lower, ".odt") && !ends_with(lower, ".txt") && !ends_with(lower, ".md") &&
                !ends_with(lower, ".fountain")) {
                continue;
            }
        }
        BrowserEntry entry{n.name, n.is_dir, "", ""};
        struct stat st;
        if (::stat(full.c_str(), &st) == 0) {
            struct tm tmv;
            time_t mt = st.st_mtime;
            char buf[32];
            // A directory gets a date but never a size. When stat or the time formatting fails,
            // both texts stay empty.
            if (::localtime_r(&mt, &tmv) && std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tmv) > 0) {
                entry.date_text = buf;
                if (!n.is_dir) entry.size_text = format_file_size(static_cast<std::uint64_t>(st.st_size));
            }
        }
        result.push_back(entry);
    }
    return result;
}
