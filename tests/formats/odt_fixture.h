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

// A style:style element with optional weight, style, parent and break.
inline std::string style(const std::string& name, const std::string& fw = "", const std::string& fs = "",
                         const std::string& parent = "", const std::string& brk = "") {
    std::string s = "<style:style style:name=\"" + name + "\" style:family=\"text\"";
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
