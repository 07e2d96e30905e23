#include "formats/odt.h"
#include "formats/odt_names.h"
#include "formats/zip.h"
#include "platform/fs.h"

namespace {

const std::string NS_TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
const std::string NS_DRAW = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";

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

struct BodyReader {
    const TextStyleMap& styles;
    const std::set<std::string>& breaks;
    long long budget;
    DocumentContent doc;

    // Each paragraph's subtree is released once read, so the tree and the
    // lines made from it are not held in full at the same time.
    void read_children(XmlElement& parent) {
        const OdtNames& n = odt_names();
        for (const auto& child : parent.children) {
            std::string_view local = xml_local_name(child->tag);
            if (local == "p" || local == "h") {
                doc.lost_content |= lost_content_in(*child);
                std::string style = child->get(n.text_style_name);
                auto hit = styles.find(style);
                StyleFormat fmt = hit == styles.end() ? StyleFormat() : hit->second;
                auto runs = paragraph_runs(*child, fmt.bold, fmt.italic, &styles, &budget);
                auto [lines, fmts] = runs_to_lines(runs);
                if (breaks.count(style)) doc.pagebreak_lines.insert(int(doc.lines.size()));
                std::move(lines.begin(), lines.end(), std::back_inserter(doc.lines));
                std::move(fmts.begin(), fmts.end(), std::back_inserter(doc.fmt_lines));
                std::vector<std::unique_ptr<XmlElement>>().swap(child->children);
                std::string().swap(child->text);
            } else if (is_text_container(child->tag)) {
                doc.lost_content |= lost_content_of(*child);
                read_children(*child);
            } else {
                doc.lost_content |= lost_content_in(*child);
            }
        }
    }
};

}  // namespace

DocumentContent read_odt_bytes(std::string data) {
    std::unique_ptr<XmlElement> content, styles_root;
    size_t content_size = 0;
    {
        ZipReader zip(std::move(data));
        std::string content_xml = zip.read("content.xml");
        content_size = content_xml.size();
        content = xml_parse(content_xml);
        if (zip.contains("styles.xml")) {
            try {
                styles_root = xml_parse(zip.read("styles.xml"));
            } catch (const std::exception&) {
                styles_root.reset();  // the styles are optional: read without them
            }
        }
    }
    TextStyleMap styles = collect_text_styles(*content, styles_root.get());
    std::set<std::string> breaks = collect_pagebreak_styles(*content);
    if (styles_root) {
        for (auto& [name, pair] : collect_text_styles(*styles_root)) styles[name] = pair;
        breaks.merge(collect_pagebreak_styles(*styles_root));
        styles_root.reset();
    }

    const OdtNames& n = odt_names();
    XmlElement* text = content->find_path({n.office_body, n.office_text});
    if (!text) return DocumentContent();
    BodyReader reader{styles, breaks, odt_space_budget(content_size), {}};
    reader.doc.lines.clear();
    reader.doc.fmt_lines.clear();
    reader.read_children(*text);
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
