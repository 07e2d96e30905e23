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

// A master page (a page style) of styles.xml, with a display name when given.
inline std::string master_page(const std::string& name, const std::string& display = "") {
    return "<style:master-page style:name=\"" + name + "\"" +
           (display.empty() ? "" : " style:display-name=\"" + display + "\"") + "/>";
}

// A styles.xml with these common styles and, when given, these master pages.
inline std::string styles_xml(const std::string& styles, const std::string& master_pages = "") {
    return "<office:document-styles" + NS_DECLS + "><office:styles>" + styles + "</office:styles>" +
           (master_pages.empty() ? "" : "<office:master-styles>" + master_pages + "</office:master-styles>") +
           "</office:document-styles>";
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

// A style of `family` that gives one kind of properties ("text",
// "paragraph", "table") in two elements with these attributes; a paragraph
// style stands on "Standard".
inline std::string given_twice(const std::string& name, const std::string& family, const std::string& kind,
                               const std::string& first, const std::string& second) {
    const std::string props = "style:" + kind + "-properties";
    return "<style:style style:name=\"" + name + "\" style:family=\"" + family + "\"" +
           (family == "paragraph" ? " style:parent-style-name=\"Standard\"" : "") + "><" + props + " " + first +
           "/><" + props + " " + second + "/></style:style>";
}

// A style of `family` that names the page style `page` (none when it is
// "-"), standing on `parent` when given, and sets nothing else.
inline std::string style_naming_page(const std::string& name, const std::string& family, const std::string& page,
                                     const std::string& parent = "") {
    return "<style:style style:name=\"" + name + "\" style:family=\"" + family + "\"" +
           (parent.empty() ? "" : " style:parent-style-name=\"" + parent + "\"") +
           (page == "-" ? "" : " style:master-page-name=\"" + page + "\"") + "/>";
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

// A styles.xml with these common styles and two master pages, "Standard"
// and "Wide" (landscape, with a header). LibreOffice gives a common style its
// parent only in a package that has master styles, as every package it
// writes has.
// With "Standard" of these properties (naming the page style
// `standard_master` when given), and before it the default paragraph
// style's properties when given (naming the page style `default_master`
// when given).
inline std::string styles_with_master(const std::string& common, const std::string& standard = "",
                                      const std::string& defaults = "", const std::string& standard_master = "",
                                      const std::string& default_master = "") {
    const std::string default_style =
        defaults.empty() && default_master.empty()
            ? ""
            : "<style:default-style style:family=\"paragraph\"" +
                  (default_master.empty() ? "" : " style:master-page-name=\"" + default_master + "\"") + ">" +
                  defaults + "</style:default-style>";
    const std::string master =
        standard_master.empty() ? "" : " style:master-page-name=\"" + standard_master + "\"";
    return "<office:document-styles" + NS_DECLS + "><office:styles>" + default_style +
           "<style:style style:name=\"Standard\" style:family=\"paragraph\"" + master + ">" + standard +
           "</style:style>" + common +
           "</office:styles><office:automatic-styles><style:page-layout style:name=\"Landscape\">"
           "<style:page-layout-properties fo:page-width=\"29.7cm\" fo:page-height=\"21cm\" "
           "style:print-orientation=\"landscape\"/><style:header-style/></style:page-layout>"
           "</office:automatic-styles><office:master-styles><style:master-page style:name=\"Standard\"/>"
           "<style:master-page style:name=\"Wide\" style:page-layout-name=\"Landscape\"><style:header><text:p>"
           "Wide header</text:p></style:header></style:master-page></office:master-styles></office:document-styles>";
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

// The spans of a line of `length` characters formatted whole with `f`.
inline SpanList whole_line(int length, FormatFlags f) { return f ? SpanList{{0, length, f}} : SpanList{}; }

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
        {"automatic style named Standard reaches only the paragraphs naming it",
         content_xml("<text:p text:style-name=\"Standard\">Named</text:p><text:p>None</text:p>"
                     "<text:p text:style-name=\"Nope\">Undefined</text:p>",
                     paragraph_style("Standard", bold)),
         styles_with_master(""), {U"Named", U"None", U"Undefined"}, {{{0, 5, FMT_BOLD}}, {}, {}}, {}},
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
    // A page style named where the package has none of that name, or on the
    // default style: LibreOffice passes over the name.
    auto three = [](const char* second_style) {
        return "<text:p text:style-name=\"Standard\">alpha one</text:p><text:p text:style-name=\"" +
               std::string(second_style) + "\">beta two</text:p><text:p text:style-name=\"Standard\">gamma three</text:p>";
    };
    const std::vector<Text> three_lines = {U"alpha one", U"beta two", U"gamma three"};
    cases.push_back({"Standard naming a page style the package does not have", content_xml(three("Standard")),
                     styles_with_master("", "", "", "Nope"), three_lines, {{}, {}, {}}, {}});
    cases.push_back({"a later paragraph's style naming a page style the package does not have",
                     content_xml(three("P2"), style_naming_page("P2", "paragraph", "Nope", "Standard")),
                     styles_with_master(""), three_lines, {{}, {}, {}}, {}});
    cases.push_back({"the default style naming a page style", content_xml(three("Standard")),
                     styles_with_master("", "", "", "", "Wide"), three_lines, {{}, {}, {}}, {}});
    // Properties of one kind given in two elements: LibreOffice reads them
    // in order, the later value it reads replacing the earlier one.
    auto paragraphs = [](const std::vector<std::pair<const char*, const char*>>& styled) {
        std::string body;
        for (const auto& [name, text] : styled)
            body += "<text:p text:style-name=\"" + std::string(name) + "\">" + text + "</text:p>";
        return body;
    };
    const std::string page = "fo:break-before=\"page\"", no_break = "fo:break-before=\"auto\"";
    cases.push_back(
        {"breaks given twice",
         content_xml(paragraphs({{"Standard", "alpha"}, {"X1", "beta"}, {"X2", "gamma"}, {"X3", "delta"},
                                 {"X4", "epsilon"}, {"Standard", "zeta"}})),
         styles_with_master(given_twice("X1", "paragraph", "paragraph", page, no_break) +
                            given_twice("X2", "paragraph", "paragraph", no_break, page) +
                            given_twice("X3", "paragraph", "paragraph", "fo:break-after=\"page\"", page) +
                            given_twice("X4", "paragraph", "paragraph", page, "fo:break-after=\"auto\"")),
         {U"alpha", U"beta", U"gamma", U"delta", U"epsilon", U"zeta"}, std::vector<SpanList>(6), {2, 3}});
    const std::string bold_weight = "fo:font-weight=\"bold\"", normal_weight = "fo:font-weight=\"normal\"";
    cases.push_back(
        {"weights, postures and display given twice",
         content_xml(paragraphs({{"W1", "bold then normal"}, {"W2", "normal then bold"}, {"W3", "italic then normal"},
                                 {"W4", "bold then bolder"}, {"D1", "hidden then shown"}}) +
                         "<text:p>span <text:span text:style-name=\"T1\">plain</text:span> <text:span "
                         "text:style-name=\"T2\">bold</text:span></text:p>",
                     given_twice("T1", "text", "text", bold_weight, normal_weight) +
                         given_twice("T2", "text", "text", normal_weight, bold_weight)),
         styles_with_master(given_twice("W1", "paragraph", "text", bold_weight, normal_weight) +
                            given_twice("W2", "paragraph", "text", normal_weight, bold_weight) +
                            given_twice("W3", "paragraph", "text", "fo:font-style=\"italic\"", "fo:font-style=\"normal\"") +
                            given_twice("W4", "paragraph", "text", bold_weight, "fo:font-weight=\"bolder\"") +
                            given_twice("D1", "paragraph", "text", "text:display=\"none\"", "text:display=\"true\"")),
         {U"bold then normal", U"normal then bold", U"italic then normal", U"bold then bolder", U"hidden then shown",
          U"span plain bold"},
         {{}, whole_line(16, FMT_BOLD), {}, whole_line(16, FMT_BOLD), {}, {{11, 15, FMT_BOLD}}},
         {}});
    return cases;
}

// Packages whose default paragraph style or "Standard" is bold or italic,
// with the body LibreOffice shows for each (its PDF conversion). Every one
// holds plain, bold and italic words: in a paragraph style of normal weight
// and posture ("Body", which the first paragraph's style, naming a master
// page, and the page-breaking one inherit), and in "Standard" itself. A
// paragraph without a style, or naming one the package does not define,
// shows as "Standard", and so does one whose automatic style has no parent;
// a common style whose parent is missing stands on the default style alone.
inline std::vector<StyleCase> standard_cases() {
    const std::string bold = "<style:text-properties fo:font-weight=\"bold\"/>";
    const std::string italic = "<style:text-properties fo:font-style=\"italic\"/>";
    const std::string upright = "<style:text-properties fo:font-weight=\"normal\" fo:font-style=\"normal\"/>";
    auto text_style = [](const std::string& name, const std::string& props) {
        return "<style:style style:name=\"" + name + "\" style:family=\"text\">" + props + "</style:style>";
    };
    const std::string content = content_xml(
        "<text:p text:style-name=\"First\">Body plain <text:span text:style-name=\"TB\">bold</text:span> "
        "<text:span text:style-name=\"TI\">italic</text:span></text:p>"
        "<text:p text:style-name=\"Standard\">Standard <text:span text:style-name=\"TN\">plain</text:span></text:p>"
        "<text:p>No style</text:p>"
        "<text:p text:style-name=\"Break\">Break plain <text:span text:style-name=\"TB\">bold</text:span></text:p>"
        "<text:p text:style-name=\"Orphan\">Orphan</text:p>"
        "<text:p text:style-name=\"P9\">Auto</text:p>"
        "<text:p text:style-name=\"Nope\">Undefined</text:p>",
        "<style:style style:name=\"First\" style:family=\"paragraph\" style:parent-style-name=\"Body\" "
        "style:master-page-name=\"Standard\"/>" +
            paragraph_style("Break", "<style:paragraph-properties fo:break-before=\"page\"/>", "Body") +
            paragraph_style("P9", "<style:paragraph-properties fo:margin-left=\"0in\"/>") + text_style("TB", bold) +
            text_style("TI", italic) + text_style("TN", upright));
    const std::string common = paragraph_style("Body", upright, "Standard") + paragraph_style("Orphan", "", "Gone");
    const std::vector<Text> lines = {U"Body plain bold italic", U"Standard plain", U"No style", U"Break plain bold",
                                     U"Orphan", U"Auto", U"Undefined"};
    // The body when "Standard" shows as `standard` and the default style as `defaults`.
    auto spans = [](FormatFlags standard, FormatFlags defaults) {
        return std::vector<SpanList>{{{11, 15, FMT_BOLD}, {16, 22, FMT_ITALIC}}, whole_line(9, standard),
                                     whole_line(8, standard), {{12, 16, FMT_BOLD}}, whole_line(6, defaults),
                                     whole_line(4, standard), whole_line(9, standard)};
    };
    return {
        {"bold Standard", content, styles_with_master(common, bold), lines, spans(FMT_BOLD, 0), {3}},
        {"italic Standard", content, styles_with_master(common, italic), lines, spans(FMT_ITALIC, 0), {3}},
        {"bold default style", content, styles_with_master(common, "", bold), lines, spans(FMT_BOLD, FMT_BOLD), {3}},
        {"italic default style, upright Standard", content, styles_with_master(common, upright, italic), lines,
         spans(0, FMT_ITALIC), {3}},
    };
}

// A default paragraph style that breaks the page breaks it before every
// paragraph, the first too (where LibreOffice shows no page of its own).
inline StyleCase default_break_case() {
    return {"default style breaking the page",
            content_xml("<text:p text:style-name=\"Standard\">Standard</text:p><text:p>No style</text:p>"
                        "<text:p text:style-name=\"Orphan\">Orphan</text:p>"),
            styles_with_master(paragraph_style("Orphan", "", "Gone"), "",
                               "<style:paragraph-properties fo:break-before=\"page\"/>"),
            {U"Standard", U"No style", U"Orphan"},
            {{}, {}, {}},
            {0, 1, 2}};
}

// Packages whose "Standard" or default paragraph style breaks the page,
// names a page style or hides text, as LibreOffice writes them: its "Text
// body" overrides that ("auto" breaks, text:display "true") except for a
// page style, one paragraph is in "Standard" and one starts a page of its
// own. `lines`, `spans` and `breaks` are what the editor shows, `shown` and
// `shown_breaks` what LibreOffice's PDF of the package shows (no hidden
// text, no page of its own for a break before the first paragraph), and
// `start_master` the page style the text starts with. A default style that
// hides text hides nothing in LibreOffice: a save need not undo it.
struct PageCase : StyleCase {
    std::vector<Text> shown;
    std::set<int> shown_breaks;
    std::string start_master;
    bool undone = true;  // whether a save writes the lines in styles that undo what "Standard" carries
    bool carried_by_styles_xml = true;  // else by an automatic "Standard" of content.xml
};

inline std::vector<PageCase> page_cases() {
    const std::string body = "<text:p text:style-name=\"Text_20_body\">Body one</text:p>"
                             "<text:p text:style-name=\"Standard\">Standard two</text:p>"
                             "<text:p text:style-name=\"Text_20_body\">Body three</text:p>"
                             "<text:p text:style-name=\"P1\">Body four</text:p>"
                             "<text:p text:style-name=\"Text_20_body\">Body five</text:p>";
    const std::string p1 = paragraph_style("P1", "<style:paragraph-properties fo:break-before=\"page\"/>", "Text_20_body");
    const std::string content = content_xml(body, p1);
    auto body_style = [](const std::string& props) {
        return "<style:style style:name=\"Text_20_body\" style:display-name=\"Text body\" style:family=\"paragraph\" "
               "style:parent-style-name=\"Standard\" style:class=\"text\">" + props + "</style:style>";
    };
    const std::string no_breaks = body_style("<style:paragraph-properties fo:break-before=\"auto\" fo:break-after=\"auto\"/>"
                                             "<style:text-properties fo:font-weight=\"normal\"/>");
    const std::string shown = body_style("<style:text-properties text:display=\"true\"/>");
    const std::string before = "<style:paragraph-properties fo:break-before=\"page\"/>";
    const std::string after = "<style:paragraph-properties fo:break-after=\"page\"/>";
    const std::string hidden = "<style:text-properties text:display=\"none\"/>";
    const std::vector<Text> lines = {U"Body one", U"Standard two", U"Body three", U"Body four", U"Body five"};
    const std::vector<Text> without_hidden = {U"Body one", U"Body three", U"Body four", U"Body five"};
    const std::vector<SpanList> plain(lines.size());
    std::vector<SpanList> bold_two = plain;
    bold_two[1] = whole_line(12, FMT_BOLD);
    return {
        {{"Standard breaking before", content, styles_with_master(no_breaks, before), lines, plain, {1, 3}},
         lines, {1, 3}, ""},
        {{"bold Standard breaking before", content,
          styles_with_master(no_breaks, before + "<style:text-properties fo:font-weight=\"bold\"/>"), lines, bold_two, {1, 3}},
         lines, {1, 3}, ""},
        {{"Standard breaking after", content, styles_with_master(no_breaks, after), lines, plain, {2, 3}},
         lines, {2, 3}, ""},
        {{"default style breaking before", content, styles_with_master(no_breaks, "", before), lines, plain, {1, 3}},
         lines, {1, 3}, ""},
        {{"Standard naming a page style", content, styles_with_master(no_breaks, "", "", "Standard"), lines, plain, {1, 2, 3, 4}},
         lines, {1, 2, 3, 4}, "Standard"},
        {{"hidden Standard", content, styles_with_master(shown, hidden), lines, plain, {3}},
         without_hidden, {2}, ""},
        {{"hidden default style", content, styles_with_master(shown, "", hidden), lines, plain, {3}}, lines, {3}, "", false},
        // "Standard" as an automatic style of content.xml reaches the
        // paragraphs naming it, not the styles standing on the common one.
        {{"automatic Standard breaking before", content_xml(body, p1 + paragraph_style("Standard", before)),
          styles_with_master(body_style("")), lines, plain, {1, 3}},
         lines, {1, 3}, "", true, false},
        {{"automatic Standard hidden", content_xml(body, p1 + paragraph_style("Standard", hidden)),
          styles_with_master(body_style("")), lines, plain, {3}},
         without_hidden, {2}, "", true, false},
    };
}

// Font weights as LibreOffice 7.4 reads them (its PDF, HTML and ODT
// conversions): it rounds a number to the nearest of 100, 200, ... 900 and
// shows 700 and up bold; it skips white space before a number and takes a
// "-", reads nothing at all as 0, and leaves the inherited weight where it
// cannot read the value. Values as written in the XML.
enum class Weight { BOLD, NOT_BOLD, INHERITED };
struct WeightCase {
    std::string value;
    Weight reads;
};
inline const std::vector<WeightCase> WEIGHT_CASES = {
    {"bold", Weight::BOLD},         {"normal", Weight::NOT_BOLD},   {"0", Weight::NOT_BOLD},
    {"50", Weight::NOT_BOLD},       {"100", Weight::NOT_BOLD},      {"400", Weight::NOT_BOLD},
    {"500", Weight::NOT_BOLD},      {"600", Weight::NOT_BOLD},      {"649", Weight::NOT_BOLD},
    {"650", Weight::BOLD},          {"0650", Weight::BOLD},         {"700", Weight::BOLD},
    {"800", Weight::BOLD},          {"900", Weight::BOLD},          {"1000", Weight::BOLD},
    {"99999999999", Weight::BOLD},  {" 700", Weight::BOLD},         {"&#9;700", Weight::BOLD},
    {"-700", Weight::NOT_BOLD},     {"-", Weight::NOT_BOLD},        {"", Weight::NOT_BOLD},
    {" ", Weight::NOT_BOLD},        {"+700", Weight::INHERITED},    {"700.0", Weight::INHERITED},
    {"700 ", Weight::INHERITED},    {"7e2", Weight::INHERITED},     {"700px", Weight::INHERITED},
    {"- 700", Weight::INHERITED},   {"bolder", Weight::INHERITED},  {"lighter", Weight::INHERITED},
    {"BOLD", Weight::INHERITED},    {"Bold", Weight::INHERITED},
};

// A package reading each weight in four places: a paragraph style under a
// plain parent, one under a bold parent, the plain parent of a paragraph
// style, and in a bold paragraph a span's style and (with `own_attributes`)
// the span's own attribute, which LibreOffice does not read: that span stays
// bold.
inline StyleCase weight_case(const std::vector<WeightCase>& weights, bool own_attributes = true) {
    StyleCase c;
    c.what = "font weights";
    std::string body, autos, common = paragraph_style("Bold", "<style:text-properties fo:font-weight=\"bold\"/>");
    auto flags = [](const WeightCase& w, bool inherited) {
        return (w.reads == Weight::INHERITED ? inherited : w.reads == Weight::BOLD) ? FMT_BOLD : FormatFlags(0);
    };
    for (size_t i = 0; i < weights.size(); ++i) {
        const std::string n = std::to_string(i), props = "<style:text-properties fo:font-weight=\"" + weights[i].value + "\"/>";
        common += paragraph_style("W" + n, props, "Standard") + paragraph_style("U" + n, props, "Bold") +
                  paragraph_style("C" + n, "", "W" + n);
        autos += "<style:style style:name=\"T" + n + "\" style:family=\"text\">" + props + "</style:style>";
        body += "<text:p text:style-name=\"W" + n + "\">style " + n + "</text:p><text:p text:style-name=\"U" + n +
                "\">under bold " + n + "</text:p><text:p text:style-name=\"C" + n + "\">child " + n +
                "</text:p><text:p text:style-name=\"Bold\">in bold <text:span text:style-name=\"T" + n +
                "\">styled</text:span>" +
                (own_attributes ? " <text:span fo:font-weight=\"" + weights[i].value + "\">own</text:span>" : "") +
                "</text:p>";
        const Text spans_line = own_attributes ? U"in bold styled own" : U"in bold styled";
        const std::vector<Text> lines = {T("style " + n), T("under bold " + n), T("child " + n), spans_line};
        const FormatFlags f = flags(weights[i], false), under_bold = flags(weights[i], true);
        c.lines.insert(c.lines.end(), lines.begin(), lines.end());
        c.spans.push_back(whole_line(int(lines[0].size()), f));
        c.spans.push_back(whole_line(int(lines[1].size()), under_bold));
        c.spans.push_back(whole_line(int(lines[2].size()), f));
        // The paragraph's bold, and each span's.
        c.spans.push_back(under_bold ? whole_line(int(spans_line.size()), FMT_BOLD)
                          : own_attributes ? SpanList{{0, 8, FMT_BOLD}, {14, 18, FMT_BOLD}}
                                           : SpanList{{0, 8, FMT_BOLD}});
    }
    c.content = content_xml(body, autos);
    c.styles = styles_with_master(common);
    return c;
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
