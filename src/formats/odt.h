// OpenDocument Text packages: reader, writer and the steps between XML and
// the document model. Errors are exceptions whose what() is the text shown
// after "Open error: " or "Save error: " (FsError, ZipError, XmlError, OdtError).
#pragma once

#include "core/types.h"
#include "formats/xml.h"
#include "platform/fs.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct OdtError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a style does to bold and italic: its values (off where it says
// nothing), and whether it or one of its parents says anything at all, so that
// a span changes only what its style sets.
struct StyleFormat {
    bool bold = false;
    bool italic = false;
    bool sets_bold = false;
    bool sets_italic = false;
    // text:display "none": LibreOffice does not show the text.
    bool hidden = false;
    StyleFormat() = default;
    // A style that decides both.
    StyleFormat(bool b, bool i) : bold(b), italic(i), sets_bold(true), sets_italic(true) {}
    bool operator==(const StyleFormat&) const = default;
    bool operator==(const std::pair<bool, bool>& values) const {
        return bold == values.first && italic == values.second;
    }
};

// What a font weight does to bold, as LibreOffice reads it: "bold" and any
// whole number of 650 or more turn it on (LibreOffice rounds a number to the
// nearest of 100, 200, ... 900, and calls 700 and up bold), "normal" and
// smaller numbers turn it off. It skips white space before a number and
// takes a "-", and reads an empty value, or one of white space alone, as 0.
// A value it cannot read ("+700", "700.0", "700 ", "bolder", "BOLD") decides
// nothing: the weight is inherited.
std::optional<bool> font_weight_bold(std::string_view weight);
// What a font style does to italic: "italic" and "oblique" turn it on,
// "normal" off; anything else decides nothing.
std::optional<bool> font_style_italic(std::string_view style);

// A section's text:display value under which LibreOffice does not show it.
// (In a style, LibreOffice reads only "none", which hides the text, and
// "true", which shows it.)
inline bool display_hides(std::string_view display) {
    return display == "none" || display == "condition";
}

// Style name -> what it does to bold and italic.
using TextStyleMap = std::unordered_map<std::string, StyleFormat>;

struct TextRun {
    Text text;
    FormatFlags flags = 0;
    bool operator==(const TextRun&) const = default;
};

// Largest repeat count of one space element, and the most spaces such
// elements may add to one document (a per-read budget).
constexpr long long TEXT_C_MAX = 100000;
constexpr long long TEXT_S_MAX_TOTAL = 16000000;
// The budget for one document: a few times the size of its content.xml, so
// that a small package cannot unfold into gigabytes of spaces. The writer
// checks its output against the same budget.
inline long long odt_space_budget(size_t content_size) {
    return std::min<long long>(4 * (long long)content_size + 1000000, TEXT_S_MAX_TOTAL);
}

// Where a paragraph style starts a new page: before the paragraph, after it
// (before the next one), or by naming a master page (a page style), which
// starts a page unless the paragraph opens the document, and then is the page
// style the document starts with. Inherited like bold and italic; a style
// breaks before or after, never both, as in LibreOffice. A page style the
// package does not have is no page style: a style naming one names none.
struct PageStyle {
    bool break_before = false;
    bool break_after = false;
    std::string master;  // the master page named, empty for none
    bool operator==(const PageStyle&) const = default;
};
using PageStyleMap = std::unordered_map<std::string, PageStyle>;
// The page style of a document whose start names none.
inline constexpr std::string_view DEFAULT_MASTER_PAGE = "Standard";

// The styles content.xml's body may name, as LibreOffice reads them: by
// family (a paragraph style and a character style of one name never stand
// for each other), through parent chains of any depth, an automatic style of
// content.xml before a common style of the same name, and the common styles
// of styles.xml when it could be read (over content.xml's own of the same
// name). The automatic styles of styles.xml are those of headers and
// footers: they never stand for a body style.
//
// The default paragraph style (style:default-style) lies under every chain
// of paragraph styles: a common style without a parent, or whose parent is
// missing, inherits from it alone. An automatic paragraph style without a
// parent, or whose parent is missing, inherits from the common "Standard",
// and so does a paragraph that names no style or one the package does not
// define, also where content.xml has an automatic style named "Standard"
// (which reaches only the paragraphs naming it); the maps always hold
// "Standard" (the default style alone where no style of that name is defined).
struct CollectedStyles {
    TextStyleMap paragraphs;  // paragraph styles: of text:p and text:h
    TextStyleMap text;        // character styles: of text:span
    PageStyleMap pages;       // paragraph styles: their breaks and master pages
    PageStyleMap tables;      // table styles: the same for table:table

    // What an automatic paragraph style stands on when its parent is
    // "Standard", missing or none: the common "Standard" (or the default style).
    StyleFormat automatic_base;
    PageStyle automatic_base_page;

    // What a paragraph naming this style (or none: "") reads with.
    const StyleFormat& paragraph(const std::string& name) const;
    const PageStyle& paragraph_page(const std::string& name) const;
};
// The name of the paragraph style every paragraph stands on.
inline constexpr std::string_view STANDARD_STYLE = "Standard";
CollectedStyles collect_package_styles(const XmlElement& content, const XmlElement* styles_root);

// A paragraph held inside another one, in a note's body or a text box: it is
// no part of the sentence around it and is read as lines of its own after it,
// a note's beginning with its citation and a space.
struct InnerParagraph {
    const XmlElement* elem;
    Text prefix;
};

// The runs of one text:p / text:h, its white space collapsed as ODF readers
// do. space_budget, when given, is decreased by the spaces that text:s
// elements add; going below zero fails the read. inner, when given, receives
// the paragraphs of its notes and drawings in document order.
std::vector<TextRun> paragraph_runs(const XmlElement& elem, bool bold = false, bool italic = false,
                                    const TextStyleMap* style_map = nullptr, long long* space_budget = nullptr,
                                    std::vector<InnerParagraph>* inner = nullptr);
// Cuts runs into lines at line feeds, with maximal spans per line.
std::pair<std::vector<Text>, std::vector<SpanList>> runs_to_lines(const std::vector<TextRun>& runs);

// Kinds of content a package from elsewhere may hold that the document model
// cannot keep: a save rewrites the body from the model, so these are lost.
enum LostContent : unsigned {
    LOST_IMAGES = 1u << 0,  // pictures, drawings, embedded objects
    LOST_TABLES = 1u << 1,
    LOST_LISTS = 1u << 2,  // numbering and bullets
    LOST_NOTES = 1u << 3,  // footnotes and endnotes
    LOST_CHANGES = 1u << 4,  // tracked changes
    LOST_INDEXES = 1u << 5,  // tables of contents and other indexes
    LOST_TEXT_BOXES = 1u << 6,
    LOST_SECTIONS = 1u << 7,
    LOST_HEADINGS = 1u << 8,  // outline levels
    LOST_LINKS = 1u << 9,
    LOST_COMMENTS = 1u << 10,
    LOST_OTHER = 1u << 11,  // fields, forms and anything else unknown
    LOST_HIDDEN = 1u << 12,  // text LibreOffice hides, which a save shows
    LOST_PAGE_STYLES = 1u << 13,  // page styles named after the start (headers, footers, page size)
};
// The LOST_* kinds of one element: the element itself and, where its
// structure goes but its text stays, what lies inside it.
unsigned lost_content_in(const XmlElement& node);
// The kind of the element alone, without looking inside (for containers the
// reader walks itself).
unsigned lost_content_of(const XmlElement& node);
// Lower-case names of the kinds in a mask, most important first.
std::vector<std::string> lost_content_names(unsigned kinds);

// Reads a package. A path that is not a regular file is refused before any read.
DocumentContent read_odt(const std::string& path);
// Reads a package already in memory (the reader's core; also used by the fuzzer).
DocumentContent read_odt_bytes(std::string data);

// Segments of equal formatting of one line, in column order.
std::vector<std::pair<Text, FormatFlags>> split_by_spans(const Text& line, const SpanList& fmt_list);

// The package's bytes, produced as they are made: with an existing source
// package its members are kept (copied as raw bytes); without one the package
// is built from templates. Its content comes one paragraph at a time, so that
// writing it needs memory for the source package, not for the document a
// second time. The source is read each time the producer runs. lines,
// fmt_lines and pagebreak_lines must outlive the producer.
ContentProducer odt_package_producer(const std::vector<Text>& lines, std::optional<std::string> source_path,
                                     const std::vector<SpanList>* fmt_lines, const std::set<int>* pagebreak_lines);

// meta.xml for the current moment.
std::string make_meta_xml();

// Registers the ODF prefixes with the XML serialiser; idempotent. The program
// calls it at start; the writer calls it too so it never depends on that.
void register_odf_namespaces();
