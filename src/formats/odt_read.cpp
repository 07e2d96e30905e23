#include "formats/odt.h"
#include "formats/odt_names.h"
#include "formats/odt_package.h"
#include "formats/zip.h"
#include "platform/fs.h"
#include "tables/odt_templates.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <span>

namespace {

// Elements whose paragraphs belong to the document's text in reading order:
// lists, sections, tables, frames and text boxes standing in the body (those
// inside a paragraph are read inline with it), and the generated bodies of
// tables of contents and other indexes (their templates are not text).
bool is_text_container(const std::string& tag) {
    static const std::set<std::string> containers = {
        xml_tag(NS_TEXT, "list"),        xml_tag(NS_TEXT, "list-item"),
        xml_tag(NS_TEXT, "list-header"), xml_tag(NS_TEXT, "section"),
        xml_tag(NS_TABLE, "table"),      xml_tag(NS_TABLE, "table-header-rows"),
        xml_tag(NS_TABLE, "table-rows"), xml_tag(NS_TABLE, "table-row-group"),
        xml_tag(NS_TABLE, "table-row"),  xml_tag(NS_TABLE, "table-cell"),
        xml_tag(NS_TABLE, "covered-table-cell"),
        xml_tag(NS_DRAW, "frame"),       xml_tag(NS_DRAW, "text-box"),
        xml_tag(NS_TEXT, "table-of-content"), xml_tag(NS_TEXT, "illustration-index"),
        xml_tag(NS_TEXT, "table-index"), xml_tag(NS_TEXT, "object-index"),
        xml_tag(NS_TEXT, "user-index"),  xml_tag(NS_TEXT, "alphabetical-index"),
        xml_tag(NS_TEXT, "bibliography"), xml_tag(NS_TEXT, "index-body"),
        xml_tag(NS_TEXT, "index-title"),
    };
    return containers.count(tag) > 0;
}

// Where a paragraph stands. Page breaks of paragraphs in a table or a frame
// do not break the page of the text around them (LibreOffice ignores them
// there), and the text of a frame anchored to a page does not open the
// document.
enum class Place { FLOW, TABLE, FRAME };

Place place_inside(const std::string& tag, Place outer) {
    static const std::string table = xml_tag(NS_TABLE, "table");
    if (outer == Place::FRAME || xml_namespace(tag) == NS_DRAW) return Place::FRAME;
    return tag == table ? Place::TABLE : outer;
}

// A repeat count (table:number-columns-repeated): 1 when absent or not a
// positive number, and never more than a document could ever show.
long long repeat_count(const XmlElement& el) {
    const std::string* raw = el.attr(odt_names().table_columns_repeated);
    if (!raw) return 1;
    long long n = 0;
    for (char c : *raw) {
        if (c < '0' || c > '9') return 1;
        n = std::min<long long>(n * 10 + (c - '0'), 1ll << 30);
    }
    return std::max<long long>(n, 1);
}

// The columns a table's column elements declare (inside column groups too).
long long declared_columns(const XmlElement& el) {
    const OdtNames& n = odt_names();
    if (el.tag == n.table_column) return repeat_count(el);
    if (xml_namespace(el.tag) != NS_TABLE) return 0;
    long long total = 0;
    for (const auto& child : el.children) total = std::min(total + declared_columns(*child), 1ll << 30);
    return total;
}

bool has_visible_chars(std::string_view s) {
    return s.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

// Whether an element holds any text: character data, or a space, tab or
// line break written as an element.
bool holds_text(const XmlElement& el) {
    if (has_visible_chars(el.text)) return true;
    for (const auto& child : el.children) {
        std::string_view local = xml_local_name(child->tag);
        if (local == "s" || local == "tab" || local == "line-break" || holds_text(*child) ||
            has_visible_chars(child->tail))
            return true;
    }
    return false;
}

// Whether LibreOffice hides text of this paragraph: all of it (its style, a
// hidden section around it, a hidden-paragraph field) or a part (a span whose
// style hides it, a hidden-text field). A save writes all of it as plain,
// visible text.
bool hides_text(const XmlElement& para, bool hidden, const TextStyleMap& styles) {
    const OdtNames& n = odt_names();
    if (hidden) return holds_text(para);
    for (const auto& child : para.children) {
        if (child->tag == n.text_hidden_paragraph) return holds_text(para);
        if (child->tag == n.text_hidden_text &&
            (holds_text(*child) || has_visible_chars(child->get(n.text_string_value))))
            return true;
        if (child->tag == n.text_span) {
            auto hit = styles.find(child->get(n.text_style_name));
            if (hit != styles.end() && hit->second.hidden && holds_text(*child)) return true;
        }
        if (hides_text(*child, false, styles)) return true;
    }
    return false;
}

// A section LibreOffice does not show: hidden, or shown on a condition.
bool is_hidden_section(const XmlElement& el) {
    const OdtNames& n = odt_names();
    if (el.tag != n.text_section) return false;
    return display_hides(el.get(n.text_display)) || !el.get(n.text_condition).empty();
}

// Where an element stands whose open elements are `open` (the root first):
// in the first text of the first body, through text containers only; none
// anywhere else.
std::optional<Place> body_place(std::span<XmlElement* const> open) {
    if (!opens_body_text(open)) return std::nullopt;
    Place place = Place::FLOW;
    for (size_t i = 3; i < open.size(); ++i) {
        if (!is_text_container(open[i]->tag)) return std::nullopt;
        place = place_inside(open[i]->tag, place);
    }
    return place;
}

struct BodyReader {
    CollectedStyles styles;
    long long budget;
    DocumentContent doc;
    bool break_pending = false;  // the last paragraph breaks the page after it
    bool text_started = false;   // a paragraph outside frames was read

    // The text containers being read, outermost first.
    struct Open {
        const XmlElement* elem;
        size_t first_line;  // where its lines begin
    };
    std::vector<Open> open{};
    // The tables being read: the columns they declare, the cell reached in the
    // current row, and whether they break the page after them.
    struct Table {
        long long columns = 0;
        long long column = 0;
        bool break_after = false;
    };
    std::vector<Table> tables{};
    int hidden_sections = 0;
    // The page style the text starts with. A save names it again; the ones
    // named further on become plain page breaks.
    std::string start_master{DEFAULT_MASTER_PAGE};

    // A master page named by the first paragraph or table (`opens`) or by a
    // later one: only a later one that changes the page style is lost.
    void note_master(const std::string& master, bool opens) {
        if (master.empty()) return;
        if (opens) start_master = master;
        else if (master != start_master) doc.lost_content |= LOST_PAGE_STYLES;
    }

    // One element standing in the body or in a text container there; a
    // container whose children were taken already adds only its own kind.
    void take(XmlElement& child, bool children_taken, Place place) {
        std::string_view local = xml_local_name(child.tag);
        if (local == "p" || local == "h") {
            doc.lost_content |= lost_content_in(child);
            add_paragraph(child, Text(), starts_page(child, place));
        } else if (is_text_container(child.tag)) {
            doc.lost_content |= lost_content_of(child);
            if (!children_taken) {
                enter(child, place);
                read_children(child, place_inside(child.tag, place));
            } else if (open.empty() || open.back().elem != &child) {
                enter(child, place);  // nothing inside it was taken
            }
            leave(child);
        } else {
            doc.lost_content |= lost_content_in(child);
            if (!tables.empty()) tables.back().columns += declared_columns(child);
        }
    }

    // A container starts: where its lines begin, a table's break before it,
    // the first cell of a row, a section that hides its text.
    void enter(const XmlElement& el, Place place) {
        const OdtNames& n = odt_names();
        open.push_back({&el, doc.lines.size()});
        if (el.tag == n.table_table) {
            Table table;
            // A break set on the table's style is a break before or after its
            // text, in the flow only (LibreOffice ignores it in a frame or a cell).
            if (place == Place::FLOW) {
                auto hit = styles.tables.find(el.get(n.table_style_name));
                if (hit != styles.tables.end()) {
                    const PageStyle& page = hit->second;
                    note_master(page.master, !text_started);
                    if (page.break_before || (!page.master.empty() && text_started)) break_pending = true;
                    table.break_after = page.break_after;
                }
            }
            tables.push_back(table);
        } else if (el.tag == n.table_row && !tables.empty()) {
            tables.back().column = 0;
        } else if (is_hidden_section(el)) {
            ++hidden_sections;
        }
    }

    void leave(const XmlElement& el) {
        const OdtNames& n = odt_names();
        if (open.empty() || open.back().elem != &el) return;
        const size_t first_line = open.back().first_line;
        open.pop_back();
        if (el.tag == n.table_table && !tables.empty()) {
            if (tables.back().break_after) break_pending = true;
            tables.pop_back();
        } else if ((el.tag == n.table_cell || el.tag == n.table_covered_cell) && !tables.empty()) {
            // A cell written once for several columns shows in each of them,
            // as far as the table declares columns (LibreOffice drops the rest).
            Table& table = tables.back();
            const long long count = repeat_count(el);
            const long long shown = std::clamp(table.columns - table.column, 1ll, count);
            table.column += count;
            if (el.tag == n.table_cell && shown > 1) repeat_lines(first_line, shown - 1);
        } else if (is_hidden_section(el)) {
            --hidden_sections;
        }
    }

    // Appends the lines from `first` on `copies` more times. Lines without
    // text are not repeated (the empty columns a spreadsheet pads a row
    // with cost nothing); the rest counts against the document's budget.
    void repeat_lines(size_t first, long long copies) {
        const size_t end = doc.lines.size();
        long long cost = 0;
        bool any_text = false;
        for (size_t i = first; i < end; ++i) {
            cost += (long long)doc.lines[i].size() + LINE_COST;
            any_text = any_text || !doc.lines[i].empty();
        }
        if (!any_text) return;
        // A page break among them is the one the table starts with (breaks
        // inside a table do not count): it is not repeated.
        for (long long c = 0; c < copies; ++c) {
            budget -= cost;
            if (budget < 0) throw OdtError("too many repeated table cells in the document");
            for (size_t i = first; i < end; ++i) {
                doc.lines.push_back(doc.lines[i]);
                doc.fmt_lines.push_back(doc.fmt_lines[i]);
            }
        }
    }
    // What a line costs to hold beyond its characters, in characters.
    static constexpr long long LINE_COST = 16;

    // Whether a paragraph of the body starts a page: a break before it or
    // after the paragraph before it, or a master page of its own unless it
    // opens the document.
    bool starts_page(const XmlElement& para, Place place) {
        bool starts = break_pending, opens = !text_started;
        break_pending = false;
        text_started = text_started || place != Place::FRAME;
        if (place != Place::FLOW) return starts;
        const PageStyle& page = styles.paragraph_page(para.get(odt_names().text_style_name));
        break_pending = page.break_after;
        note_master(page.master, opens);
        return starts || page.break_before || (!page.master.empty() && !opens);
    }

    // A paragraph's lines, then those of the notes and text boxes it holds,
    // each with its own formatting.
    void add_paragraph(const XmlElement& para, const Text& prefix, bool page_break) {
        const StyleFormat& fmt = styles.paragraph(para.get(odt_names().text_style_name));
        if (!(doc.lost_content & LOST_HIDDEN) && hides_text(para, fmt.hidden || hidden_sections > 0, styles.text))
            doc.lost_content |= LOST_HIDDEN;
        std::vector<InnerParagraph> inner;
        auto runs = paragraph_runs(para, fmt.bold, fmt.italic, &styles.text, &budget, &inner);
        if (!prefix.empty())
            runs.insert(runs.begin(), TextRun{prefix, FormatFlags((fmt.bold ? FMT_BOLD : 0) | (fmt.italic ? FMT_ITALIC : 0))});
        auto [lines, fmts] = runs_to_lines(runs);
        if (page_break) doc.pagebreak_lines.insert(int(doc.lines.size()));
        std::move(lines.begin(), lines.end(), std::back_inserter(doc.lines));
        std::move(fmts.begin(), fmts.end(), std::back_inserter(doc.fmt_lines));
        for (const InnerParagraph& in : inner) add_paragraph(*in.elem, in.prefix, false);
    }

    // Each paragraph's subtree is released once read, so the tree and the
    // lines made from it are not held in full at the same time.
    void read_children(XmlElement& parent, Place place) {
        for (const auto& child : parent.children) {
            take(*child, false, place);
            std::string_view local = xml_local_name(child->tag);
            if (local == "p" || local == "h") {
                std::vector<std::unique_ptr<XmlElement>>().swap(child->children);
                std::string().swap(child->text);
            }
        }
    }
};

// The styles of content.xml (its own, then those of styles.xml that it may
// name) with their page breaks.
void collect_styles(BodyReader& reader, const XmlElement& content, const XmlElement* styles_root) {
    reader.styles = collect_package_styles(content, styles_root);
}

// Reads the body while content.xml is parsed: each paragraph is turned into
// lines as it ends and dropped from the tree, so the document's tree is never
// built in full. The styles come before the body in a package; the reader
// takes them from what is parsed when the body's first element ends, and
// notes whether the whole document would have named others.
class StreamingBody {
public:
    StreamingBody(BodyReader& reader, const XmlElement* styles_root) : reader_(reader), styles_root_(styles_root) {}

    bool on_end(XmlElement& el, std::span<XmlElement* const> open) {
        if (!body_place(open)) return false;
        if (!started_) {
            const OdtNames& n = odt_names();
            started_ = true;
            automatic_styles_ = open[0]->find(n.office_automatic_styles);
            office_styles_ = open[0]->find(n.office_styles);
            collect_styles(reader_, *open[0], styles_root_);
        }
        // A failed read is reported once the parse is through, so that a
        // malformed document is still refused as such.
        if (!error_) {
            try {
                // The containers around it start before it, outermost first.
                for (size_t i = 3 + reader_.open.size(); i < open.size(); ++i)
                    reader_.enter(*open[i], place_of(open.first(i)));
                reader_.take(el, true, place_of(open));
            } catch (...) {
                error_ = std::current_exception();
            }
        }
        return true;
    }

    bool started() const { return started_; }
    // Whether the styles taken are those of the whole document.
    bool styles_hold(const XmlElement& content) const {
        const OdtNames& n = odt_names();
        return content.find(n.office_automatic_styles) == automatic_styles_ &&
               content.find(n.office_styles) == office_styles_;
    }
    void rethrow() const {
        if (error_) std::rethrow_exception(error_);
    }

private:
    static Place place_of(std::span<XmlElement* const> open) {
        Place place = Place::FLOW;
        for (size_t i = 3; i < open.size(); ++i) place = place_inside(open[i]->tag, place);
        return place;
    }

    BodyReader& reader_;
    const XmlElement* styles_root_;
    bool started_ = false;
    const XmlElement* automatic_styles_ = nullptr;
    const XmlElement* office_styles_ = nullptr;
    std::exception_ptr error_;
};

}  // namespace

std::optional<BlockStyle> flow_block_style(const XmlElement& el, std::span<XmlElement* const> open) {
    const OdtNames& n = odt_names();
    // Paragraphs as the reader takes them, by their local name.
    const bool table = el.tag == n.table_table;
    const std::string_view local = xml_local_name(el.tag);
    if (!table && local != "p" && local != "h") return std::nullopt;
    if (body_place(open) != Place::FLOW) return std::nullopt;
    return BlockStyle{el.get(table ? n.table_style_name : n.text_style_name), table};
}

DocumentContent read_odt_bytes(std::string data) {
    std::string content_xml;
    std::unique_ptr<XmlElement> styles_root;
    {
        ZipReader zip(std::move(data));
        refuse_encrypted_package(zip);
        content_xml = zip.read("content.xml");
        if (zip.contains("styles.xml")) {
            try {
                styles_root = xml_parse(zip.read("styles.xml"));
            } catch (const std::exception&) {
                styles_root.reset();  // the styles are optional: read without them
            }
        }
    }
    BodyReader reader{{}, odt_space_budget(content_xml.size()), {}};
    reader.doc.lines.clear();
    reader.doc.fmt_lines.clear();
    StreamingBody streaming(reader, styles_root.get());
    std::unique_ptr<XmlElement> content =
        xml_parse(content_xml, XML_MAX_NODES,
                  [&](XmlElement& el, std::span<XmlElement* const> open) { return streaming.on_end(el, open); });
    const OdtNames& n = odt_names();
    XmlElement* text = content->find_path({n.office_body, n.office_text});
    if (!streaming.started() || !streaming.styles_hold(*content)) {
        // Nothing in the body yet, or styles after it: read the whole tree.
        reader = BodyReader{{}, odt_space_budget(content_xml.size()), {}};
        reader.doc.lines.clear();
        reader.doc.fmt_lines.clear();
        if (streaming.started()) {
            content = xml_parse(content_xml);
            text = content->find_path({n.office_body, n.office_text});
        }
        collect_styles(reader, *content, styles_root.get());
        styles_root.reset();
        if (!text) return DocumentContent();
        reader.read_children(*text, Place::FLOW);
    } else {
        streaming.rethrow();
    }
    if (reader.doc.lines.empty()) {
        DocumentContent empty;
        empty.lost_content = reader.doc.lost_content;
        return empty;
    }
    return std::move(reader.doc);
}

DocumentContent read_odt(const std::string& path) {
    return read_odt_bytes(read_regular_file(path));
}
