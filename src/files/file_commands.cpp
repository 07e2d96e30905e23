// Save, Save As, Open and Insert document.
#include "core/editor.h"
#include "core/ascii.h"
#include "edit/helpers.h"
#include "files/paths.h"
#include "formats/odt.h"
#include "formats/odt_package.h"
#include "formats/plain_text.h"
#include "formats/zip.h"
#include "platform/fs.h"
#include "platform/utf8.h"
#include "tables/constants.h"

#include <exception>

namespace {

Text base_name(const std::string& path) { return utf8_decode_replace(last_component(path)); }

// Whether the file at path is a zip package whose members can be carried over.
bool readable_package(const std::string& path) {
    try {
        ZipReader reader(read_regular_file(path));
        return !package_is_encrypted(reader);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// A y/n question before a save; anything but yes cancels the save.
bool Editor::_save_anyway(const Text& question, TextPart path) {
    auto answer = _mid_prompt(question, 1, Text(U"yn"), path);
    if (answer && (*answer == U"y" || *answer == U"Y")) return true;
    _show_message(MSG_SAVE_CANCELLED);
    return false;
}

void Editor::_remember_file(const std::string& path, const FileIdentity& identity) {
    filepath = path;
    _known_file = identity;
}

namespace {

// "'<name>' <found>, where a link leads. Overwrite? <choices>", and the place
// of the link's end in it.
std::pair<Text, TextPart> overwrite_question(const std::string& dest, const Text& found, const LinkNote& note,
                                             const Text& choices) {
    Text question = U"'" + base_name(dest) + U"' " + found;
    TextPart path = note.path;
    path.pos += question.size();
    question += note.text + U". Overwrite? " + choices;
    return {question, path};
}

}  // namespace

bool Editor::_confirm_overwrite(const std::string& dest, const FileIdentity& now) {
    _overwrite_confirmed = false;
    if (now.dangling()) throw dangling_link_error(dest, now);
    if (!now.exists) return true;  // gone, or never there: saved as a new file
    // Saving over the current document needs no question while it is as this
    // document last read or wrote it. A start file that could not be read is
    // not known: the file on disk is not what the user sees.
    if (filepath && _known_file && _known_file->exists) {
        // Under the document's own name: the file, and the link it was
        // reached through, if any, must be the ones known. By another name
        // (".." or another hard link): the same file, unchanged. A symbolic
        // link to it is asked about like any other existing name.
        const bool own_name = absolute_normalised(dest) == absolute_normalised(*filepath);
        if (own_name || (!now.is_link && now.dev == _known_file->dev && now.ino == _known_file->ino)) {
            if (own_name ? now.same_as(*_known_file) : now.same_state(*_known_file)) return true;
            const auto [question, path] = overwrite_question(
                dest, U"was changed by another program since it was opened", link_note(now, &*_known_file), U"[y/n]");
            if (!_save_anyway(question, path)) return false;
            _overwrite_confirmed = true;
            return true;
        }
    }
    const auto [question, path] = overwrite_question(dest, U"already exists", link_note(now, nullptr), U"[y/n]: ");
    if (!_save_anyway(question, path)) return false;
    _overwrite_confirmed = true;
    return true;
}

// ---- Content of a file from elsewhere that a save over it would drop ----

namespace {

// "Images, tables, lists and more will be lost. Save anyway? [y/n]": up to three kinds,
// as many as fit so that the answer field still shows on 80 columns.
Text lost_content_question(unsigned kinds) {
    constexpr size_t MAX_CHARS = 70;
    const Text tail = U" will be lost. Save anyway? [y/n]";
    const Text more = U" and more";
    const std::vector<std::string> names = lost_content_names(kinds);
    Text list;
    size_t used = 0;
    for (; used < names.size() && used < 3; ++used) {
        Text candidate = list + (list.empty() ? U"" : U", ") + utf8_decode_replace(names[used]);
        const bool rest = used + 1 < names.size();
        if (candidate.size() + (rest ? more.size() : 0) + tail.size() > MAX_CHARS) break;
        list = std::move(candidate);
    }
    if (used < names.size()) list += more;
    if (!list.empty()) list[0] = ascii_upper(list[0]);
    return list + tail;
}

}  // namespace

bool Editor::_confirm_lost_content(const std::string& target, const FileIdentity& now, bool& read_whole) {
    read_whole = false;
    if (!now.exists) return true;
    unsigned kinds = _lost_content;
    // The document's file as it was read or written holds what was counted
    // then; any other file, or this one changed since, is read again now.
    const bool known = filepath && _known_file && absolute_normalised(target) == absolute_normalised(*filepath) &&
                       now.same_as(*_known_file);
    if (!known) {
        try {
            kinds |= read_odt(target).lost_content;
            read_whole = true;
        } catch (const std::exception&) {
            // Not a package that can be read: nothing in it can be named.
        }
    }
    if (!kinds) return true;
    return _save_anyway(lost_content_question(kinds));
}

// ---- Save, Save As ----

void Editor::_save_to(const std::string& path) {
    const std::string ext = path_extension(path);
    try {
        if (is_plain_text_path(path)) {
            if (_has_formatting() &&
                !_save_anyway(U"Formatting (bold/italic/page breaks) will be lost. Save anyway? [y/n]: "))
                return;
            // The bytes that were not UTF-8 are still in that file until it is saved over.
            const bool over_non_utf8 = _non_utf8_file && same_existing_file(path, *_non_utf8_file);
            if (over_non_utf8 && !_save_anyway(QUESTION_NON_UTF8)) return;
            const FileIdentity now = file_identity(path);
            if (!_confirm_overwrite(path, now)) return;
            const FileIdentity written = atomic_write_file(path, plain_text_producer(lines), &now);
            if (over_non_utf8) _non_utf8_file.reset();
            _remember_file(path, written);
            _lost_content = 0;
            modified = false;
            _show_message(U"Saved (" + ascii_upper(utf8_decode_replace(ext.substr(1))) + U"): " + base_name(path));
            return;
        }
        const std::string target = ext == ".odt" ? path : path + ".odt";
        // Looked at once: the write goes ahead only over that very file (or
        // link, or nothing).
        const FileIdentity now = file_identity(target);
        bool read_whole = false;  // read as a document just now (so a readable package)
        if (!_confirm_lost_content(target, now, read_whole)) return;
        if (!_confirm_overwrite(target, now)) return;
        // The members of an existing package are carried over. A file the user
        // has just agreed to overwrite that is no package at all (a damaged
        // start file, say) is replaced by a new one instead of failing forever.
        std::optional<std::string> source;
        if (now.exists && !(_overwrite_confirmed && !read_whole && !readable_package(target))) source = target;
        const FileIdentity written =
            atomic_write_file(target, odt_package_producer(lines, source, &fmt_lines, &pagebreak_lines), &now);
        _remember_file(target, written);
        _lost_content = 0;  // the file now holds only what the document holds
        modified = false;
        if (ext.empty() || ext == ".odt") {
            _show_message(U"Saved (ODT): " + base_name(target));
        } else {
            _show_message(U"Unknown extension '" + utf8_decode_replace(ext) + U"' — saved as ODT: " +
                          base_name(target));
        }
    } catch (const std::exception& e) {
        _show_message(U"Save error: " + error_text(e));
    }
}

void Editor::do_save() {
    if (filepath && !filepath->empty()) {
        _save_to(*filepath);
        return;
    }
    auto answer = _prompt(U"Save as (.odt/.txt/.md/.fountain): ");
    if (!answer || answer->empty()) {
        _show_message(MSG_SAVE_CANCELLED);
        return;
    }
    _save_to(utf8_encode(*answer));
}

void Editor::do_save_as() {
    auto result = _file_browser(TITLE_SAVE_AS, true);
    stdscr->curs_set(1);
    if (!result || result->empty()) {
        _show_message(U"Save As cancelled.");
        return;
    }
    _save_to(*result);
}

std::optional<std::string> Editor::_choose_existing_document(const Text& title, const Text& cancelled) {
    auto path = _file_browser(title);
    stdscr->curs_set(1);
    if (!path) {
        _show_message(cancelled);
        return std::nullopt;
    }
    if (!path_exists(*path)) {
        _show_message(U"File not found: " + utf8_decode_replace(*path));
        return std::nullopt;
    }
    return path;
}

void Editor::do_open() {
    if (modified) {
        auto answer = _mid_prompt(U"Unsaved changes. Save before opening? [y/n/c]", 1, Text(U"ync"));
        if (!answer || *answer == U"c" || *answer == U"C") {
            _show_message(U"Open cancelled.");
            return;
        }
        if (*answer == U"y" || *answer == U"Y") {
            do_save();
            if (modified) return;
        }
    }
    auto path = _choose_existing_document(U"Open", U"Open cancelled.");
    if (!path) return;
    try {
        // Taken before the read: a change made during it is asked about at the save.
        const FileIdentity identity = file_identity(*path);
        DocumentContent doc =
            is_plain_text_path(*path) ? read_plain_text(*path) : read_odt(*path);
        // Whatever can fail comes before the first change.
        std::optional<std::string> new_path = *path;
        std::optional<std::string> non_utf8;
        if (doc.bytes_not_utf8) non_utf8 = *path;
        std::optional<FileIdentity> known = identity;
        Text msg = U"Opened: " + base_name(*path);
        lines.swap(doc.lines);
        fmt_lines.swap(doc.fmt_lines);
        pagebreak_lines.swap(doc.pagebreak_lines);
        _lost_content = doc.lost_content;
        _non_utf8_file.swap(non_utf8);
        filepath.swap(new_path);
        _known_file.swap(known);
        cx = 0;
        cy = 0;
        scroll_y = 0;
        modified = false;
        _undo_stack.clear();
        _redo_stack.clear();
        _sel_anchor.reset();
        // Fold marks are line numbers of the old document.
        _folded_chapters.clear();
        _invalidate_map();
        _sync_cur_fmt();
        message.swap(msg);
    } catch (const std::exception& e) {
        _show_message(U"Open error: " + error_text(e));
    }
}

void Editor::do_insert_document() {
    auto path = _choose_existing_document(U"Insert document", U"Insert cancelled.");
    if (!path) return;
    const std::string ext = path_extension(*path);
    DocumentContent doc;
    try {
        if (is_plain_text_path(*path)) {
            doc = read_plain_text(*path);
        } else if (ext == ".odt") {
            doc = read_odt(*path);
        } else {
            _show_message(U"Unsupported format '" + utf8_decode_replace(ext) +
                          U"' — use .odt, .txt, .md, or .fountain");
            return;
        }
    } catch (const std::exception& e) {
        _show_message(U"Insert error: " + error_text(e));
        return;
    }

    // Built aside and put in whole: a failure leaves the document as it was.
    const int y = cy;
    const int x = cx;
    const int n = static_cast<int>(doc.lines.size());
    const Text& cur = lines[static_cast<size_t>(y)];
    const size_t after_len = cur.size() - static_cast<size_t>(x);
    auto [left, right] = _fmt_split_line(y, x);

    RangeEdit e;
    e.lo = y;
    e.hi = y + 1;
    e.lines = std::move(doc.lines);
    e.fmt = std::move(doc.fmt_lines);
    e.fmt.resize(e.lines.size());
    e.lines.front().insert(0, cur, 0, static_cast<size_t>(x));
    e.lines.back().append(cur, static_cast<size_t>(x));
    e.fmt.front() = edit::joined_spans(left, e.fmt.front(), x);
    const int k = static_cast<int>(e.lines.back().size() - after_len);
    e.fmt.back() = edit::joined_spans(e.fmt.back(), right, k);
    if (pagebreak_lines.count(y)) e.marks.push_back(y);
    for (int q : doc.pagebreak_lines) {
        if (q >= 0 && q < n) e.marks.push_back(y + q);
    }
    // Insert unfolds every chapter, as Open does.
    e.folds = FoldRule::clear;
    e.cy = y + n - 1;
    e.cx = k;
    e.message = U"Inserted " + utf8_decode_replace(std::to_string(n)) + (n == 1 ? U" line" : U" lines") + U" from " +
                base_name(*path);
    _replace_range(std::move(e));
    _lost_content |= doc.lost_content;
}
