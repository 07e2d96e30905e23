// Builders for ODT packages and XML used by the format tests.
#pragma once

#include "formats/odt.h"
#include "formats/xml.h"
#include "formats/zip.h"
#include "tables/odt_templates.h"
#include "platform/utf8.h"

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
