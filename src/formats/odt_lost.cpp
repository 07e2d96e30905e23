// What a document from another program holds beyond paragraphs, bold, italic
// and page breaks. The reader reports it so that the first save over the file
// can ask before that content is gone.
#include "formats/odt.h"
#include "tables/odt_templates.h"

#include <array>
#include <unordered_map>

namespace {

struct Rule {
    unsigned kind;
    bool descend;  // whether what lies inside can add kinds of its own
};

const std::unordered_map<std::string, Rule>& rules() {
    static const std::unordered_map<std::string, Rule> table = [] {
        std::unordered_map<std::string, Rule> t;
        auto text = [&](std::initializer_list<const char*> names, Rule r) {
            for (const char* n : names) t[xml_tag(NS_TEXT, n)] = r;
        };
        // Kept, or invisible marks and declarations nobody misses.
        text({"p", "span", "s", "tab", "line-break", "list-item", "list-header", "note-body", "index-body",
              "index-title"},
             {0, true});
        text({"soft-page-break", "bookmark", "bookmark-start", "bookmark-end", "reference-mark",
              "reference-mark-start", "reference-mark-end", "note-citation", "sequence-decls", "variable-decls",
              "user-field-decls", "dde-connection-decls"},
             {0, false});
        t[xml_tag(NS_TEXT, "tracked-changes")] = {LOST_CHANGES, false};
        text({"change", "change-start", "change-end"}, {LOST_CHANGES, false});
        text({"h"}, {LOST_HEADINGS, true});
        text({"list", "numbered-paragraph"}, {LOST_LISTS, true});
        text({"note"}, {LOST_NOTES, true});
        text({"table-of-content", "illustration-index", "table-index", "object-index", "user-index",
              "alphabetical-index", "bibliography"},
             {LOST_INDEXES, true});
        text({"section"}, {LOST_SECTIONS, true});
        text({"a"}, {LOST_LINKS, true});
        t[xml_tag(NS_TABLE, "table")] = {LOST_TABLES, true};
        t[xml_tag(NS_DRAW, "frame")] = {0, true};  // what it frames decides
        t[xml_tag(NS_DRAW, "text-box")] = {LOST_TEXT_BOXES, true};
        t[xml_tag(NS_SVG, "title")] = {0, false};
        t[xml_tag(NS_SVG, "desc")] = {0, false};
        t[xml_tag(NS_OFFICE, "annotation")] = {LOST_COMMENTS, false};
        t[xml_tag(NS_OFFICE, "annotation-end")] = {0, false};
        t[xml_tag(NS_OFFICE, "forms")] = {0, true};  // empty in most documents
        return t;
    }();
    return table;
}

Rule rule_for(const std::string& tag) {
    const auto& table = rules();
    if (auto hit = table.find(tag); hit != table.end()) return hit->second;
    std::string_view ns = xml_namespace(tag), local = xml_local_name(tag);
    if (ns == NS_TABLE) return {0, true};  // rows, cells, columns of a table already counted
    if (ns == NS_DRAW || ns == NS_DR3D) return {LOST_IMAGES, false};  // pictures, objects, shapes
    // The templates of an index or the link of a section: the index or section is counted.
    if (ns == NS_TEXT && local.size() > 7 && local.substr(local.size() - 7) == "-source") return {0, false};
    return {LOST_OTHER, true};
}

}  // namespace

unsigned lost_content_of(const XmlElement& node) { return rule_for(node.tag).kind; }

unsigned lost_content_in(const XmlElement& node) {
    Rule r = rule_for(node.tag);
    unsigned kinds = r.kind;
    if (r.descend)
        for (const auto& child : node.children) kinds |= lost_content_in(*child);
    return kinds;
}

std::vector<std::string> lost_content_names(unsigned kinds) {
    // Hiding comes first: the others go, hidden text would show (its words
    // stay; what goes is that they are hidden).
    static const std::array<std::pair<unsigned, const char*>, 14> names = {{
        {LOST_HIDDEN, "hiding of text"},
        {LOST_IMAGES, "images"},
        {LOST_TABLES, "tables"},
        {LOST_LISTS, "lists"},
        {LOST_NOTES, "footnotes"},
        {LOST_CHANGES, "tracked changes"},
        {LOST_INDEXES, "indexes"},
        {LOST_TEXT_BOXES, "text boxes"},
        {LOST_SECTIONS, "sections"},
        {LOST_PAGE_STYLES, "page styles"},
        {LOST_HEADINGS, "headings"},
        {LOST_LINKS, "links"},
        {LOST_COMMENTS, "comments"},
        {LOST_OTHER, "other content"},
    }};
    std::vector<std::string> out;
    for (const auto& [bit, name] : names)
        if (kinds & bit) out.emplace_back(name);
    return out;
}
