#include "formats/odt.h"
#include "formats/odt_names.h"
#include "formats/odt_package.h"
#include "formats/zip.h"
#include "platform/fs.h"
#include "tables/odt_templates.h"

#include <exception>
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

struct BodyReader {
    TextStyleMap styles;
    PageStyleMap pages;
    long long budget;
    DocumentContent doc;
    bool break_pending = false;  // the last paragraph breaks the page after it
    bool text_started = false;   // a paragraph outside frames was read

    // One element standing in the body or in a text container there; a
    // container whose children were taken already adds only its own kind.
    void take(XmlElement& child, bool children_taken, Place place) {
        std::string_view local = xml_local_name(child.tag);
        if (local == "p" || local == "h") {
            doc.lost_content |= lost_content_in(child);
            add_paragraph(child, Text(), starts_page(child, place));
        } else if (is_text_container(child.tag)) {
            doc.lost_content |= lost_content_of(child);
            if (!children_taken) read_children(child, place_inside(child.tag, place));
        } else {
            doc.lost_content |= lost_content_in(child);
        }
    }

    // Whether a paragraph of the body starts a page: a break before it or
    // after the paragraph before it, or a master page of its own unless it
    // opens the document.
    bool starts_page(const XmlElement& para, Place place) {
        bool starts = break_pending, opens = !text_started;
        break_pending = false;
        text_started = text_started || place != Place::FRAME;
        if (place != Place::FLOW) return starts;
        auto hit = pages.find(para.get(odt_names().text_style_name));
        if (hit == pages.end()) return starts;
        const PageStyle& page = hit->second;
        break_pending = page.break_after;
        return starts || page.break_before || (page.new_master && !opens);
    }

    // A paragraph's lines, then those of the notes and text boxes it holds,
    // each with its own formatting.
    void add_paragraph(const XmlElement& para, const Text& prefix, bool page_break) {
        std::string style = para.get(odt_names().text_style_name);
        auto hit = styles.find(style);
        StyleFormat fmt = hit == styles.end() ? StyleFormat() : hit->second;
        std::vector<InnerParagraph> inner;
        auto runs = paragraph_runs(para, fmt.bold, fmt.italic, &styles, &budget, &inner);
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
    CollectedStyles own = collect_all_styles(content, styles_root);
    reader.styles = std::move(own.text);
    reader.pages = std::move(own.pages);
    if (styles_root) {
        CollectedStyles common = collect_all_styles(*styles_root);
        for (auto& [name, pair] : common.text) reader.styles[name] = pair;
        for (auto& [name, page] : common.pages) reader.pages[name] = page;
    }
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
        if (!in_body(open)) return false;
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
    // Inside the first text of the first body, through text containers only:
    // the elements the reader takes one by one.
    static bool in_body(std::span<XmlElement* const> open) {
        if (!opens_body_text(open)) return false;
        for (size_t i = 3; i < open.size(); ++i)
            if (!is_text_container(open[i]->tag)) return false;
        return true;
    }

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
    BodyReader reader{{}, {}, odt_space_budget(content_xml.size()), {}};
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
        reader = BodyReader{{}, {}, odt_space_budget(content_xml.size()), {}};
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
