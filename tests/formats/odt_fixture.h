// Builders for ODT packages and XML used by the format tests.
#pragma once

#include "formats/odt.h"
#include "formats/xml.h"
#include "formats/zip.h"
#include "tables/odt_templates.h"
#include "platform/utf8.h"

#include <set>
#include <string>
#include <vector>

namespace odt_test {

inline const std::string NS_DECLS =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\"";

// A content.xml with the given automatic styles and body text.
inline std::string content_xml(const std::string& body, const std::string& auto_styles = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content" + NS_DECLS +
           "><office:automatic-styles>" + auto_styles + "</office:automatic-styles><office:body><office:text>" +
           body + "</office:text></office:body></office:document-content>";
}

inline std::string styles_xml(const std::string& styles) {
    return "<office:document-styles" + NS_DECLS + "><office:styles>" + styles + "</office:styles></office:document-styles>";
}

// A style:style element with optional weight, style, parent and break, of
// the character styles unless another family is named.
inline std::string style(const std::string& name, const std::string& fw = "", const std::string& fs = "",
                         const std::string& parent = "", const std::string& brk = "",
                         const std::string& family = "text") {
    std::string s = "<style:style style:name=\"" + name + "\" style:family=\"" + family + "\"";
    if (!parent.empty()) s += " style:parent-style-name=\"" + parent + "\"";
    s += ">";
    if (!fw.empty() || !fs.empty()) {
        s += "<style:text-properties";
        if (!fw.empty()) s += " fo:font-weight=\"" + fw + "\"";
        if (!fs.empty()) s += " fo:font-style=\"" + fs + "\"";
        s += "/>";
    }
    if (!brk.empty()) s += "<style:paragraph-properties fo:break-before=\"" + brk + "\"/>";
    return s + "</style:style>";
}

// A paragraph style with the given properties and parent.
inline std::string paragraph_style(const std::string& name, const std::string& props, const std::string& parent = "") {
    return "<style:style style:name=\"" + name + "\" style:family=\"paragraph\"" +
           (parent.empty() ? "" : " style:parent-style-name=\"" + parent + "\"") + ">" + props + "</style:style>";
}

// A package as older producers write it: the automatic styles of styles.xml
// (those of its footer) are named P1, T1, ... like the body's in content.xml,
// with other properties. The body: "Intro"; "Chapter one" starting a page,
// bold, "one" italic too; a paragraph whose parent is an automatic style of
// styles.xml and one named only there (both plain, no page break); one in a
// common style of styles.xml (bold).
inline std::string footer_names_content() {
    return content_xml(
        "<text:p text:style-name=\"Standard\">Intro</text:p>"
        "<text:h text:style-name=\"P1\" text:outline-level=\"1\">Chapter <text:span text:style-name=\"T1\">one"
        "</text:span></text:h>"
        "<text:p text:style-name=\"P2\">Child of a footer style</text:p>"
        "<text:p text:style-name=\"P3\">Named only in the footer</text:p>"
        "<text:p text:style-name=\"Common\">Common style</text:p>",
        paragraph_style("P1",
                        "<style:paragraph-properties fo:break-before=\"page\"/>"
                        "<style:text-properties fo:font-weight=\"bold\"/>",
                        "Standard") +
            "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-style=\"italic\"/>"
            "</style:style>" +
            paragraph_style("P2", "", "MP"));
}

inline std::string footer_names_styles() {
    const std::string small = "<style:text-properties fo:font-size=\"9pt\"/>";
    return "<office:document-styles" + NS_DECLS + "><office:styles>" + paragraph_style("Standard", "") +
           paragraph_style("Common", "<style:text-properties fo:font-weight=\"bold\"/>") +
           "</office:styles><office:automatic-styles>" + paragraph_style("P1", small) +
           "<style:style style:name=\"T1\" style:family=\"text\">" + small + "</style:style>" +
           paragraph_style("MP", "<style:text-properties fo:font-weight=\"bold\" fo:font-style=\"italic\"/>") +
           paragraph_style("P3", "<style:paragraph-properties fo:break-before=\"page\"/><style:text-properties "
                                 "fo:font-weight=\"bold\"/>") +
           "</office:automatic-styles><office:master-styles><style:master-page style:name=\"Standard\">"
           "<style:footer><text:p text:style-name=\"P1\">Footer <text:span text:style-name=\"T1\">1</text:span>"
           "</text:p></style:footer></style:master-page></office:master-styles></office:document-styles>";
}

// What the body of that package reads as.
inline const std::vector<Text> FOOTER_NAMES_LINES = {U"Intro", U"Chapter one", U"Child of a footer style",
                                                     U"Named only in the footer", U"Common style"};
inline const std::vector<SpanList> FOOTER_NAMES_SPANS = {
    {}, {{0, 8, FMT_BOLD}, {8, 11, FMT_BOLD | FMT_ITALIC}}, {}, {}, {{0, 12, FMT_BOLD}}};
inline const std::set<int> FOOTER_NAMES_BREAKS = {1};

// A styles.xml with these common styles and a master page. LibreOffice
// gives a common style its parent only in a package that has master styles,
// as every package it writes has.
inline std::string styles_with_master(const std::string& common) {
    return "<office:document-styles" + NS_DECLS + "><office:styles>" + paragraph_style("Standard", "") + common +
           "</office:styles><office:master-styles><style:master-page style:name=\"Standard\"/>"
           "</office:master-styles></office:document-styles>";
}

// Paragraph styles C0 -> C1 -> ... -> C(n-1), each the parent of the one
// before, written children or parents first: only the last is italic and
// breaks the page.
inline std::string paragraph_chain(int n, bool parents_first) {
    auto name = [](int i) {
        std::string s = std::to_string(i);  // not "C" + ...: g++ 12 warns of it wrongly
        s.insert(s.begin(), 'C');
        return s;
    };
    const std::string last = "<style:paragraph-properties fo:break-before=\"page\"/>"
                             "<style:text-properties fo:font-style=\"italic\"/>";
    std::string out;
    for (int k = 0; k < n; ++k) {
        const int i = parents_first ? n - 1 - k : k;
        out += paragraph_style(name(i), i == n - 1 ? last : "", i == n - 1 ? "" : name(i + 1));
    }
    return out;
}

// Packages whose styles share a name across families, chain deeply, loop,
// or mix automatic and common styles, with the body LibreOffice shows for
// each (its PDF and HTML conversions agree).
struct StyleCase {
    std::string what;
    std::string content;  // content.xml
    std::string styles;   // styles.xml
    std::vector<Text> lines;
    std::vector<SpanList> spans;
    std::set<int> breaks;
};

inline std::vector<StyleCase> style_cases() {
    const std::string bold = "<style:text-properties fo:font-weight=\"bold\"/>";
    const std::string italic = "<style:text-properties fo:font-style=\"italic\"/>";
    auto text_style = [](const std::string& name, const std::string& props) {
        return "<style:style style:name=\"" + name + "\" style:family=\"text\">" + props + "</style:style>";
    };
    const std::string note_body = "<text:p text:style-name=\"Standard\">First</text:p><text:p text:style-name=\"Note\">"
                                  "Para <text:span text:style-name=\"Note\">span</text:span></text:p>";
    const std::string deep_body = "<text:p text:style-name=\"Standard\">First</text:p>"
                                  "<text:p text:style-name=\"C0\">Deep</text:p>";
    const std::vector<Text> deep_lines = {U"First", U"Deep"};
    const std::vector<SpanList> deep_spans = {{}, {{0, 4, FMT_ITALIC}}};
    std::vector<StyleCase> cases = {
        {"paragraph and character style of one name, paragraph first", content_xml(note_body),
         styles_with_master(paragraph_style("Note", bold) + text_style("Note", italic)),
         {U"First", U"Para span"}, {{}, {{0, 5, FMT_BOLD}, {5, 9, FMT_BOLD | FMT_ITALIC}}}, {}},
        {"paragraph and character style of one name, character first", content_xml(note_body),
         styles_with_master(text_style("Note", italic) + paragraph_style("Note", bold)),
         {U"First", U"Para span"}, {{}, {{0, 5, FMT_BOLD}, {5, 9, FMT_BOLD | FMT_ITALIC}}}, {}},
        {"table style of a paragraph style's name breaks no page",
         content_xml("<text:p text:style-name=\"Standard\">First</text:p><text:p text:style-name=\"Wide\">Second</text:p>",
                     paragraph_style("Wide", "", "Standard") +
                         "<style:style style:name=\"Wide\" style:family=\"table\"><style:table-properties "
                         "style:width=\"6in\" fo:break-before=\"page\"/></style:style>"),
         styles_with_master(""), {U"First", U"Second"}, {{}, {}}, {}},
        {"chain of 14, children first", content_xml(deep_body), styles_with_master(paragraph_chain(14, false)), deep_lines,
         deep_spans, {1}},
        {"chain of 14, parents first", content_xml(deep_body), styles_with_master(paragraph_chain(14, true)), deep_lines,
         deep_spans, {1}},
        {"chain of 1000, children first", content_xml(deep_body), styles_with_master(paragraph_chain(1000, false)), deep_lines,
         deep_spans, {1}},
        {"chain of 1000, parents first", content_xml(deep_body), styles_with_master(paragraph_chain(1000, true)), deep_lines,
         deep_spans, {1}},
        {"automatic style before a common style of its name",
         content_xml("<text:p text:style-name=\"Same\">Same</text:p>", paragraph_style("Same", bold)),
         styles_with_master(paragraph_style("Same", italic)), {U"Same"}, {{{0, 4, FMT_BOLD}}}, {}},
        {"automatic style's parent among the common styles only",
         content_xml("<text:p text:style-name=\"P2\">Child</text:p><text:p text:style-name=\"P3\">Orphan</text:p>",
                     paragraph_style("P1", italic) + paragraph_style("P2", "", "P1") +
                         paragraph_style("P3", "", "A1") + paragraph_style("A1", italic)),
         styles_with_master(paragraph_style("P1", bold)), {U"Child", U"Orphan"}, {{{0, 5, FMT_BOLD}}, {}}, {}},
        // A -> B -> C -> A: the last parent given would close the loop.
        {"loop of parents",
         content_xml("<text:p text:style-name=\"A\">Aaa</text:p><text:p text:style-name=\"B\">Bbb</text:p>"
                     "<text:p text:style-name=\"C\">Ccc</text:p><text:p text:style-name=\"Self\">Sss</text:p>"),
         styles_with_master(paragraph_style("A", "", "B") + paragraph_style("B", bold, "C") +
                            paragraph_style("C", italic, "A") + paragraph_style("Self", bold, "Self")),
         {U"Aaa", U"Bbb", U"Ccc", U"Sss"},
         {{{0, 3, FMT_BOLD | FMT_ITALIC}}, {{0, 3, FMT_BOLD | FMT_ITALIC}}, {{0, 3, FMT_ITALIC}}, {{0, 3, FMT_BOLD}}},
         {}},
    };
    return cases;
}

struct Member {
    std::string name;
    std::string data;
};

inline std::string package(const std::vector<Member>& members) {
    ZipWriter w;
    for (const Member& m : members) {
        if (m.name == "mimetype") w.add_stored(m.name, m.data);
        else w.add_deflated(m.name, m.data);
    }
    return w.finish();
}

inline std::string odt(const std::string& content, const std::string* styles = nullptr) {
    std::vector<Member> m = {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", content}};
    if (styles) m.push_back({"styles.xml", *styles});
    return package(m);
}

inline std::vector<Text> texts(std::initializer_list<const char*> utf8) {
    std::vector<Text> out;
    for (const char* s : utf8) out.push_back(T(s));
    return out;
}

}  // namespace odt_test
