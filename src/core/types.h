// Types shared by every part of the editor.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// One code point per column: the editor counts characters, never bytes or cells.
using Text = std::u32string;

using KeyCode = int;
using ActionName = std::string;

using FormatFlags = int;
constexpr FormatFlags FMT_BOLD = 1;
constexpr FormatFlags FMT_ITALIC = 2;

// A run of formatting on one line: columns [start, end), flags OR-ed with overlapping spans.
struct FormatSpan {
    int start = 0;
    int end = 0;
    FormatFlags flags = 0;
    bool operator==(const FormatSpan&) const = default;
};
using SpanList = std::vector<FormatSpan>;

// The document model every reader returns and the writers take.
struct DocumentContent {
    std::vector<Text> lines{Text()};
    std::vector<SpanList> fmt_lines{SpanList()};
    std::set<int> pagebreak_lines;
    // Kinds of content of the file that the model flattened or left out
    // (LOST_* bits of formats/odt.h); 0 for everything this program wrote.
    unsigned lost_content = 0;
    // A plain-text file held bytes that are not UTF-8: they were read as
    // U+FFFD, so writing the lines back would not give those bytes again.
    bool bytes_not_utf8 = false;
};

// One wrapped row of a single line: where it starts and how many characters it holds.
struct LineChunk {
    int start = 0;
    int length = 0;
    bool operator==(const LineChunk&) const = default;
};

// One display row of the screen map. Rows refer into the document instead of
// copying text; a folded chapter heading's row is marked and carries its label.
struct ScreenRow {
    int line = 0;
    int start = 0;
    int length = 0;
    bool folded = false;
    bool operator==(const ScreenRow&) const = default;
};

// (line, column) of the selection anchor.
using Pos = std::pair<int, int>;

// Ordered selection: start line, start column, end line, end column.
struct SelectionRange {
    int start_line = 0;
    int start_col = 0;
    int end_line = 0;
    int end_col = 0;
    bool operator==(const SelectionRange&) const = default;
};

// Code points [pos, pos + len) of a text (len 0: none).
struct TextPart {
    size_t pos = 0;
    size_t len = 0;
};

// Key bindings in table order: action name (or "_help_key"/"_action_key") to key code.
using KeyMap = std::vector<std::pair<ActionName, KeyCode>>;

// Bold or italic switched on or off over a selection, the text untouched:
// what its record needs to do it again or take it back, without any text and
// without the lines' span lists. The selection runs from column start_col of
// the record's first line to column end_col of its last.
struct FormatToggle {
    int start_col = 0;
    int end_col = 0;
    FormatFlags bit = 0;
    bool on = false;
    // The bit over the selected characters before the edit: its value at the
    // first of them (bit_at_start) and the places (line, column) where it
    // flips, in order. Line ends do not break a run, so a bit over the whole
    // selection is no flip.
    bool bit_at_start = false;
    std::vector<Pos> flips;
    // The lines whose spans taking the bit back would not give exactly as they
    // were (spans that overlapped or touched), each with its spans as they were.
    std::vector<std::pair<int, SpanList>> kept_spans;
    bool operator==(const FormatToggle&) const = default;
};

// Before-and-after record of one edit: the lines of the old side, starting at
// lo, were replaced by the lines of the new side, now starting at lo. Lines
// before lo are equal on both sides, and so are the lines behind the range
// (shifted by the difference in count); the same holds for the page-break
// marks, so only the marks inside the range are kept, per side. That keeps a
// keystroke's record proportional to its line and a bulk edit's record
// proportional to what it changed.
//
// A complete record holds only the side that is not in the document: on the
// undo stack the document shows the new side, so only the old one is kept;
// undo swaps it in and keeps the lines it took out instead, for redo. No
// side is ever held twice, and undo and redo move lines rather than copy them.
//
// The text both sides share at the ends of the range is not kept either: the
// first `head` characters of the range's first line and the last `tail`
// characters of its last line stay in the document only. A keystroke in a
// very long line thus records the character, not the line. Span lists are
// kept whole per line: a keystroke's record holds a copy of its line's list.
struct UndoSnapshot {
    int lo = 0;
    size_t head = 0;
    size_t tail = 0;
    // Lines of each side, whether or not the side is held here.
    int old_count = 0;
    int new_count = 0;
    std::vector<Text> old_lines;
    std::vector<SpanList> old_fmt;
    std::vector<int> old_marks;  // page-break marks in [lo, lo + old_count)
    int old_cx = 0;
    int old_cy = 0;
    std::vector<Text> new_lines;
    std::vector<SpanList> new_fmt;
    std::vector<int> new_marks;  // page-break marks in [lo, lo + new_count)
    int new_cx = 0;
    int new_cy = 0;
    // Whether the whole page-break set is the same before and after the edit.
    bool pbl_same = true;
    // A keystroke inside one line: head and tail are set when it is pushed.
    bool in_line = false;
    // Lines changed in place, none added or removed (Replace All): the held
    // side's lines and spans are those of these lines, in order; the lines
    // between them were not changed and are not kept.
    std::vector<int> rows;
    // A change of format alone: no lines are held on either side.
    std::optional<FormatToggle> toggle;
};
