#include "odt_fixture.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/writers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

using namespace odt_test;

struct SplitCase {
    Text line;
    SpanList spans;
    std::vector<std::pair<Text, FormatFlags>> segments;
};

TEST(OdtWrite, SplitBySpans) {
    const SplitCase cases[] = {
        {U"", {{0, 5, 1}}, {{U"", 0}}},
        {U"abcdef", {{0, 6, 1}, {2, 3, 3}}, {{U"ab", 1}, {U"c", 3}, {U"def", 1}}},
        {U"abcdef", {{2, 6, 1}}, {{U"ab", 0}, {U"cdef", 1}}},
        {U"abcdef", {{0, 3, 1}, {3, 6, 1}}, {{U"abcdef", 1}}},
        {U"abcdefg", {{4, 6, 1}, {0, 2, 2}}, {{U"ab", 2}, {U"cd", 0}, {U"ef", 1}, {U"g", 0}}},
        {U"abcdef", {{2, 10, 1}, {5, 3, 2}}, {{U"ab", 0}, {U"cdef", 1}}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(split_by_spans(c.line, c.spans), c.segments);
}

// The body markup of one written line.
std::string markup_of(const Text& line, const SpanList& spans = {}, bool page_break = false) {
    std::vector<SpanList> fmt{spans};
    std::set<int> pb;
    if (page_break) pb.insert(0);
    std::string pkg = odt_package_bytes({line}, std::nullopt, &fmt, &pb);
    std::string content = ZipReader(pkg).read("content.xml");
    size_t from = content.find("<text:p ");
    size_t to = content.find("</office:text>");
    return content.substr(from, to - from);
}

TEST(OdtWrite, ParagraphMarkup) {
    struct {
        Text line;
        SpanList spans;
        bool pb;
        std::string xml;
    } cases[] = {
        {U"", {}, false, "<text:p text:style-name=\"Standard\"/>"},
        {U"", {{0, 1, 1}}, true, "<text:p text:style-name=\"P_PageBreak\"/>"},
        {U"all bold", {{0, 8, 1}}, false, "<text:p text:style-name=\"Standard\"><text:span text:style-name=\"T_Bold\">all bold</text:span></text:p>"},
        {U"Hello world", {{0, 5, 2}}, false,
         "<text:p text:style-name=\"Standard\"><text:span text:style-name=\"T_Italic\">Hello</text:span> world</text:p>"},
        {U"abcdef", {{0, 6, 1}, {2, 3, 3}}, false,
         "<text:p text:style-name=\"Standard\"><text:span text:style-name=\"T_Bold\">ab</text:span><text:span "
         "text:style-name=\"T_BoldItalic\">c</text:span><text:span text:style-name=\"T_Bold\">def</text:span></text:p>"},
        {U"a<&>b", {}, false, "<text:p text:style-name=\"Standard\">a&lt;&amp;&gt;b</text:p>"},
        // Spaces an ODF reader would collapse or strip, and tabs, become elements.
        {U"  two  spaces\tand tab ", {}, false,
         "<text:p text:style-name=\"Standard\"><text:s text:c=\"2\"/>two <text:s/>spaces<text:tab/>and tab<text:s/></text:p>"},
        {U"a \t b", {}, false, "<text:p text:style-name=\"Standard\">a <text:tab/><text:s/>b</text:p>"},
        {U"x  y", {{0, 2, 1}}, false,
         "<text:p text:style-name=\"Standard\"><text:span text:style-name=\"T_Bold\">x </text:span><text:s/>y</text:p>"},
        {U"b\u0001\uFFFEc", {}, false, "<text:p text:style-name=\"Standard\">b\uFFFD\uFFFDc</text:p>"},
    };
    for (const auto& c : cases) EXPECT_EQ(markup_of(c.line, c.spans, c.pb), c.xml);
}

struct RoundTrip {
    const char* what;
    std::vector<Text> lines;
    std::vector<SpanList> fmt;
    std::set<int> pb;
};

TEST(OdtWrite, RoundTripKeepsLinesSpansAndPageBreaks) {
    const RoundTrip cases[] = {
        {"plain", {U"one", U"", U"three"}, {{}, {}, {}}, {}},
        {"spans and breaks", {U"bold and italic", U"x", U"  lead, two  in\tside, trail  "},
         {{{0, 4, 1}, {9, 15, 2}}, {{0, 1, 3}}, {{0, 3, 1}, {13, 20, 2}}}, {0, 2}},
        {"unicode and markup", {U"caf\u00e9 \u201cq\u201d <tag> & \U0001F600", U"\u2028"}, {{{5, 8, 1}}, {}}, {1}},
        // A reader collapses white space in character data: every space that
        // would be lost must come back from the elements the writer uses.
        {"white space at every edge", {U" ", U"   ", U"\t", U"\t \t", U"a \tb", U"x ", U"a b  c", U" a", U"a  b",
                                       U"\u00a0 \u3000 \u00a0", U"end  "},
         {{{0, 1, 1}}, {{1, 2, 2}}, {}, {{1, 2, 1}}, {{1, 2, 1}}, {{1, 2, 1}}, {{1, 2, 1}, {3, 4, 2}, {4, 5, 1}},
          {{0, 1, 3}}, {{2, 3, 1}}, {}, {{0, 3, 1}}},
         {}},
    };
    TempDir dir;
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.file("r.odt");
        write_odt(c.lines, path, std::nullopt, &c.fmt, &c.pb);
        DocumentContent d = read_odt(path);
        EXPECT_EQ(d.lines, c.lines);
        EXPECT_EQ(d.fmt_lines, c.fmt);
        EXPECT_EQ(d.pagebreak_lines, c.pb);
        // Saving over itself reads back the same again.
        write_odt(d.lines, path, path, &d.fmt_lines, &d.pagebreak_lines);
        DocumentContent again = read_odt(path);
        EXPECT_EQ(again.lines, c.lines);
        EXPECT_EQ(again.fmt_lines, c.fmt);
        EXPECT_EQ(again.pagebreak_lines, c.pb);
    }
}

TEST(OdtWrite, ForbiddenCharactersStillReopen) {
    TempDir dir;
    std::string path = dir.file("c.odt");
    std::vector<Text> lines = {Text(U"a\0b", 3) + U"\u0007\uFFFF"};
    write_odt(lines, path);
    EXPECT_EQ(read_odt(path).lines, std::vector<Text>{U"a\uFFFDb\uFFFD\uFFFD"});
}

TEST(OdtWrite, NewPackageMembersAndTemplates) {
    std::vector<SpanList> fmt = {{}};
    std::set<int> none;
    ZipReader plain(odt_package_bytes({U"x"}, std::nullopt, &fmt, &none));
    std::vector<std::string> names;
    for (const ZipEntry& e : plain.entries()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "styles.xml", "META-INF/manifest.xml", "content.xml", "meta.xml"}));
    EXPECT_EQ(plain.entries()[0].method, 0);
    EXPECT_TRUE(plain.entries()[0].extra.empty());
    EXPECT_EQ(plain.entries()[1].method, 8);
    EXPECT_EQ(plain.read("mimetype"), "application/vnd.oasis.opendocument.text");
    EXPECT_EQ(plain.read("styles.xml"), std::string(STYLES_TEMPLATE));
    EXPECT_EQ(plain.read("META-INF/manifest.xml"), std::string(MANIFEST_TEMPLATE));
    std::string content = plain.read("content.xml");
    EXPECT_EQ(content.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content", 0), 0u);
    EXPECT_EQ(content.find("automatic-styles"), std::string::npos);
    std::string meta = plain.read("meta.xml");
    size_t c1 = meta.find("<meta:creation-date>") + 20, d1 = meta.find("<dc:date>") + 9;
    EXPECT_EQ(meta.substr(c1, 19), meta.substr(d1, 19));
    EXPECT_NE(meta.find("<meta:generator>inkwren_1.0/1.0</meta:generator>"), std::string::npos);
    EXPECT_NO_THROW(xml_parse(meta));
}

std::vector<std::string> auto_style_names(const std::string& pkg) {
    auto root = xml_parse(ZipReader(pkg).read("content.xml"));
    std::vector<std::string> out;
    const std::string autos = xml_tag("urn:oasis:names:tc:opendocument:xmlns:office:1.0", "automatic-styles");
    if (XmlElement* a = root->find(autos))
        for (const auto& s : a->children)
            out.push_back(s->get(xml_tag("urn:oasis:names:tc:opendocument:xmlns:style:1.0", "name")));
    return out;
}

TEST(OdtWrite, AutomaticStylesDeclaredOnceAndOnlyWhenNeeded) {
    TempDir dir;
    std::string path = dir.file("s.odt");
    std::vector<SpanList> fmt = {{{0, 1, 1}}};
    std::set<int> pb = {0};
    std::set<int> pb_past_end = {7};
    std::vector<SpanList> none = {{}};
    EXPECT_EQ(auto_style_names(odt_package_bytes({U"a"}, std::nullopt, &none, &pb_past_end)),
              std::vector<std::string>{"P_PageBreak"});
    EXPECT_EQ(auto_style_names(odt_package_bytes({U"a"}, std::nullopt, &fmt, nullptr)),
              (std::vector<std::string>{"T_Bold", "T_Italic", "T_BoldItalic"}));
    write_odt({U"a"}, path, std::nullopt, &fmt, &pb);
    write_odt({U"a"}, path, path, &fmt, &pb);
    write_odt({U"a"}, path, path, &fmt, &pb);
    EXPECT_EQ(auto_style_names(TempDir::read(path)),
              (std::vector<std::string>{"T_Bold", "T_Italic", "T_BoldItalic", "P_PageBreak"}));
    // The bold or the page breaks undone: what an earlier save declared for them goes.
    std::set<int> no_breaks;
    write_odt({U"a"}, path, path, &fmt, &no_breaks);
    EXPECT_EQ(auto_style_names(TempDir::read(path)),
              (std::vector<std::string>{"T_Bold", "T_Italic", "T_BoldItalic"}));
    write_odt({U"a"}, path, path, &fmt, &pb);
    write_odt({U"a"}, path, path, &none, &pb);
    EXPECT_EQ(auto_style_names(TempDir::read(path)), std::vector<std::string>{"P_PageBreak"});
    write_odt({U"a"}, path, path, &none, &no_breaks);
    EXPECT_EQ(auto_style_names(TempDir::read(path)), std::vector<std::string>{});
}

// A package may hold our style names with another program's meaning (an
// italic "T_Bold"): those stay as they are, and our text takes free names,
// so that bold still reads as bold. A second save declares nothing again;
// ours go when the text no longer needs them, the others stay.
TEST(OdtWrite, AForeignStyleUnderOurNameKeepsItsMeaningAndOursTakesAnother) {
    TempDir dir;
    const std::string foreign = style("T_Bold", "normal", "italic") + style("T_Italic", "bold", "normal") +
                                style("T_Bold_2", "", "italic") + style("P_PageBreak", "", "", "", "column", "paragraph") +
                                style("T_BoldItalic", "bold", "italic", "", "", "paragraph");
    const std::string path = dir.write("foreign.odt", odt(content_xml("<text:p>old</text:p>", foreign)));
    const std::vector<Text> lines = {U"bold italic both", U"next page"};
    std::vector<SpanList> fmt = {{{0, 4, FMT_BOLD}, {5, 11, FMT_ITALIC}, {12, 16, FMT_BOLD | FMT_ITALIC}}, {}};
    std::set<int> pb = {1};
    const std::vector<std::string> theirs = {"T_Bold", "T_Italic", "T_Bold_2", "P_PageBreak", "T_BoldItalic"};
    std::vector<std::string> both = theirs;
    for (const char* ours : {"T_Bold_3", "T_Italic_2", "T_BoldItalic_2", "P_PageBreak_2"}) both.push_back(ours);
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        write_odt(lines, path, path, &fmt, &pb);
        DocumentContent d = read_odt(path);
        EXPECT_EQ(d.lines, lines);
        EXPECT_EQ(d.fmt_lines, fmt);
        EXPECT_EQ(d.pagebreak_lines, pb);
        EXPECT_EQ(auto_style_names(TempDir::read(path)), both);
    }
    std::vector<SpanList> none(2);
    std::set<int> no_breaks;
    write_odt(lines, path, path, &none, &no_breaks);
    EXPECT_EQ(auto_style_names(TempDir::read(path)), theirs);
}

// Saves d over the package at path and reads it back: the lines, spans and
// page breaks must read as written. Returns the package saved and, in
// `lost`, what its reading names among what a save cannot keep.
std::string save_and_read_back(const DocumentContent& d, const std::string& path, unsigned* lost = nullptr) {
    write_odt(d.lines, path, path, &d.fmt_lines, &d.pagebreak_lines);
    const DocumentContent again = read_odt(path);
    EXPECT_EQ(again.lines, d.lines);
    EXPECT_EQ(again.fmt_lines, d.fmt_lines);
    EXPECT_EQ(again.pagebreak_lines, d.pagebreak_lines);
    if (lost) *lost = again.lost_content;
    return TempDir::read(path);
}

// Saved over a package whose "Standard" or default style is bold or italic,
// with a line typed and an empty one, the text reads as it did: plain text
// is marked plain where the kept styles would show it bold or italic, and
// only there; styles.xml stays as it was, and a second save declares
// nothing again.
TEST(OdtWrite, PlainTextStaysPlainWhateverTheKeptStylesMakeOfStandard) {
    const std::vector<StyleCase> cases = standard_cases();
    const bool marked[] = {true, true, true, false};  // whether "Standard" shows bold or italic
    ASSERT_EQ(cases.size(), std::size(marked));
    TempDir dir;
    for (size_t i = 0; i < cases.size(); ++i) {
        const StyleCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("s.odt", odt(c.content, &c.styles));
        DocumentContent d = read_odt(path);
        d.lines.insert(d.lines.end(), {U"", U"Typed"});
        d.fmt_lines.resize(d.lines.size());
        std::vector<std::string> names;
        for (int save = 0; save < 2; ++save) {
            const std::string bytes = save_and_read_back(d, path);
            EXPECT_EQ(ZipReader(bytes).read("styles.xml"), c.styles);
            const std::vector<std::string> declared = auto_style_names(bytes);
            EXPECT_EQ(std::count(declared.begin(), declared.end(), "T_Plain"), marked[i] ? 1 : 0);
            EXPECT_EQ(std::count(declared.begin(), declared.end(), "P_Text"), 0);
            if (save == 1) {
                EXPECT_EQ(declared, names);
            }
            names = declared;
            // An empty line needs no span.
            EXPECT_EQ(ZipReader(bytes).read("content.xml").find("T_Plain\"/>"), std::string::npos);
        }
    }
}

// What the first paragraph written starts with: the master page its style
// names (none when it names none) and whether it breaks the page, and how
// many styles of that name content.xml defines.
struct FirstParagraph {
    std::string master;
    bool page_break = false;
    int definitions = 0;
    bool operator==(const FirstParagraph&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const FirstParagraph& f) {
        return os << "master \"" << f.master << "\", break " << f.page_break << ", defined " << f.definitions;
    }
};

FirstParagraph first_paragraph_of(const std::string& pkg) {
    const std::string office = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
    const std::string style_ns = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
    auto root = xml_parse(ZipReader(pkg).read("content.xml"));
    const XmlElement* p = root->find_path({xml_tag(office, "body"), xml_tag(office, "text")})->children.at(0).get();
    const std::string name = p->get(xml_tag("urn:oasis:names:tc:opendocument:xmlns:text:1.0", "style-name"));
    FirstParagraph out;
    if (const XmlElement* autos = root->find(xml_tag(office, "automatic-styles")))
        for (const XmlElement* s : autos->find_all(xml_tag(style_ns, "style"))) {
            if (s->get(xml_tag(style_ns, "name")) != name) continue;
            ++out.definitions;
            out.master = s->get(xml_tag(style_ns, "master-page-name"));
            const XmlElement* props = s->find(xml_tag(style_ns, "paragraph-properties"));
            out.page_break = props && props->get(xml_tag(NS_FO, "break-before")) == "page";
        }
    return out;
}

// LibreOffice takes the page style a document starts with from its first
// paragraph (or table): a save over a package names that page style again on
// the first paragraph it writes, so the page size, margins, headers and
// footers stay. The style may come through a parent in styles.xml. Page
// styles named later, or inside tables and frames, do not count; a new
// document names none.
TEST(OdtWrite, TheFirstParagraphKeepsThePageStyleTheSourceStartsWith) {
    const std::string autos =
        style_naming_page("P1", "paragraph", "Letter") + style_naming_page("P0", "paragraph", "") +
        style_naming_page("PT", "paragraph", "-", "Title") + style_naming_page("TS", "table", "Wide") +
        style_naming_page("PN", "paragraph", "Nope");
    const std::string common = styles_xml(style_naming_page("Title", "paragraph", "Cover"),
                                          master_page("Letter") + master_page("Cover") + master_page("Wide"));
    auto para = [](const std::string& style) { return "<text:p text:style-name=\"" + style + "\">old</text:p>"; };
    const std::string table = "<table:table table:name=\"T\"><table:table-column/><table:table-row><table:table-cell>" +
                              para("P1") + "</table:table-cell></table:table-row></table:table>";
    struct Case {
        const char* what;
        std::string body;
        std::string master;
    };
    const Case cases[] = {
        {"named by an automatic style", para("P1") + "<text:p>second</text:p>", "Letter"},
        {"through a parent in styles.xml", para("PT"), "Cover"},
        {"by the style of a table", "<table:table table:name=\"T\" table:style-name=\"TS\"/>" + para("P1"), "Wide"},
        {"in a list", "<text:list><text:list-item>" + para("P1") + "</text:list-item></text:list>", "Letter"},
        {"named empty", para("P0"), ""},
        {"naming one the package does not have", para("PN"), ""},
        {"the first paragraph names none", "<text:p>a</text:p>" + para("P1"), ""},
        {"inside a table", table + para("P1"), ""},
        {"inside a frame",
         "<draw:frame text:anchor-type=\"page\"><draw:text-box>" + para("P1") + "</draw:text-box></draw:frame>" +
             "<text:p>a</text:p>",
         ""},
    };
    TempDir dir;
    const std::vector<Text> lines = {U"typed", U"more"};
    const std::vector<SpanList> fmt = {{}, {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("start.odt", odt(content_xml(c.body, autos), &common));
        const std::set<int> none;
        EXPECT_EQ(first_paragraph_of(odt_package_bytes(lines, path, &fmt, &none)),
                  (FirstParagraph{c.master, false, c.master.empty() ? 0 : 1}));
    }
    // Saved over again: the page style stays, defined once, with a break the
    // first line starts with; the document reads back as written.
    const std::string path = dir.write("again.odt", odt(content_xml(para("P1"), autos), &common));
    const std::set<int> first_break = {0, 1}, none;
    write_odt(lines, path, path, &fmt, &first_break);
    EXPECT_EQ(first_paragraph_of(TempDir::read(path)), (FirstParagraph{"Letter", true, 1}));
    write_odt(lines, path, path, &fmt, &none);
    EXPECT_EQ(first_paragraph_of(TempDir::read(path)), (FirstParagraph{"Letter", false, 1}));
    write_odt(lines, path, path, &fmt, &first_break);
    EXPECT_EQ(first_paragraph_of(TempDir::read(path)), (FirstParagraph{"Letter", true, 1}));
    DocumentContent d = read_odt(path);
    EXPECT_EQ(d.lines, lines);
    EXPECT_EQ(d.pagebreak_lines, first_break);
    EXPECT_EQ(d.lost_content, 0u);
    // A new document.
    EXPECT_EQ(first_paragraph_of(odt_package_bytes(lines, std::nullopt, &fmt, &first_break)).master, "");
}

// Saved over a package whose "Standard" or default style breaks the page,
// names a page style or hides text, with lines typed after its text (one
// empty, one starting a page), the text reads back with exactly the page
// breaks the editor showed, all of it visible, starting with the same page
// style: the lines go in neutral styles of ours. styles.xml stays as it was,
// and a second save writes the same content.xml. Once "Standard" carries
// none of these, the lines are written in it again, and the neutral styles go.
TEST(OdtWrite, ASaveKeepsThePageBreaksAndTheTextTheEditorShowsWhateverStandardCarries) {
    TempDir dir;
    for (const PageCase& c : page_cases()) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("p.odt", odt(c.content, &c.styles));
        DocumentContent d = read_odt(path);
        EXPECT_EQ(d.lines, c.lines);
        EXPECT_EQ(d.fmt_lines, c.spans);
        ASSERT_EQ(d.pagebreak_lines, c.breaks);
        const int typed = int(d.lines.size());
        d.lines.insert(d.lines.end(), {U"Typed", U"", U"Typed on a page", U"Typed after it"});
        d.fmt_lines.resize(d.lines.size());
        d.pagebreak_lines.insert(typed + 2);
        std::string content;
        for (int save = 0; save < 2; ++save) {
            unsigned lost = 0;
            const std::string bytes = save_and_read_back(d, path, &lost);
            EXPECT_EQ(lost & LOST_HIDDEN, 0u);
            EXPECT_EQ(ZipReader(bytes).read("styles.xml"), c.styles);
            EXPECT_EQ(first_paragraph_of(bytes).master, c.start_master);
            const std::vector<std::string> declared = auto_style_names(bytes);
            EXPECT_EQ(std::count(declared.begin(), declared.end(), "P_Text"), c.undone ? 1 : 0);
            if (save == 1) {
                EXPECT_EQ(ZipReader(bytes).read("content.xml"), content);
            }
            content = ZipReader(bytes).read("content.xml");
        }
        // "Standard" changed by another program to carry none of it.
        if (!c.carried_by_styles_xml) continue;
        const std::string plain_styles = styles_with_master("");
        dir.write("p.odt", odt(content, &plain_styles));
        const std::string bytes = save_and_read_back(d, path);
        const std::vector<std::string> declared = auto_style_names(bytes);
        EXPECT_EQ(std::count(declared.begin(), declared.end(), "P_Text"), 0);
        EXPECT_EQ(std::count(declared.begin(), declared.end(), "P_PageBreak"), 1);
        EXPECT_NE(ZipReader(bytes).read("content.xml").find("<text:p text:style-name=\"Standard\">Typed</text:p>"),
                  std::string::npos);
    }
    // Another program's "P_Text" stays as it is; ours takes the next name.
    const std::vector<PageCase> cases = page_cases();
    const PageCase& c = cases.front();
    std::string content = c.content;
    content.insert(content.find("</office:automatic-styles>"),
                   paragraph_style("P_Text", "<style:paragraph-properties fo:text-align=\"center\"/>"));
    const std::string path = dir.write("foreign.odt", odt(content, &c.styles));
    DocumentContent d = read_odt(path);
    const std::string bytes = save_and_read_back(d, path);
    EXPECT_EQ(auto_style_names(bytes), (std::vector<std::string>{"P1", "P_Text", "P_PageBreak", "P_Text_2"}));
    EXPECT_NE(ZipReader(bytes).read("content.xml").find("<text:p text:style-name=\"P_Text_2\">Body one</text:p>"),
              std::string::npos);
}


// LibreOffice reads "/content.xml" as content.xml, the last of the two
// listed: the save reads that one, writes the typed words into the one
// content.xml of the new package, and copies each other member once, under
// its plain name.
TEST(OdtWrite, MembersSpelledWithALeadingSlashAreWrittenOnce) {
    TempDir dir;
    const std::string styles = styles_xml("<style:style style:name=\"Standard\" style:family=\"paragraph\"/>");
    const std::string path =
        dir.write("slash.odt", package({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                         {"/styles.xml", "stale"},
                                         {"content.xml", content_xml("<text:p>1</text:p>")},
                                         {"styles.xml", styles},
                                         {"/content.xml", content_xml("<text:p>2</text:p>")}}));
    EXPECT_EQ(read_odt(path).lines, std::vector<Text>{U"2"});
    write_odt({U"2", U"typed"}, path, path);
    const std::string bytes = TempDir::read(path);
    ZipReader saved(bytes);
    std::vector<std::string> names;
    for (const ZipEntry& e : saved.entries()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "styles.xml", "META-INF/manifest.xml", "content.xml",
                                               "meta.xml"}));
    EXPECT_EQ(saved.read("styles.xml"), styles);
    EXPECT_EQ(bytes.find("/content.xml"), std::string::npos);
    EXPECT_EQ(bytes.find("/styles.xml"), std::string::npos);
    EXPECT_EQ(read_odt(path).lines, (std::vector<Text>{U"2", U"typed"}));
}

TEST(OdtWrite, SavingOverAnotherWritersPackageKeepsItsMembers) {
    TempDir dir;
    std::string path = dir.file("lo.odt");
    std::filesystem::copy_file(std::filesystem::path(__FILE__).parent_path() / "../fixtures/odt/lo-rich.odt", path);
    ZipReader before(TempDir::read(path));
    std::vector<SpanList> fmt = {{{0, 3, 1}}, {}};
    write_odt({U"new text", U"second"}, path, path, &fmt, nullptr);
    ZipReader after(TempDir::read(path));

    std::vector<const ZipEntry*> kept;
    for (const ZipEntry& e : before.entries())
        if (e.name != "mimetype" && e.name != "content.xml" && e.name != "meta.xml") kept.push_back(&e);
    ASSERT_EQ(after.entries().size(), kept.size() + 3);
    EXPECT_EQ(after.entries()[0].name, "mimetype");
    for (size_t i = 0; i < kept.size(); ++i) {
        const ZipEntry& a = after.entries()[i + 1];
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.name, kept[i]->name);
        EXPECT_EQ(a.mod_date, kept[i]->mod_date);
        EXPECT_EQ(a.mod_time, kept[i]->mod_time);
        EXPECT_EQ(a.method, kept[i]->method);
        // Made on Unix, as a regular file or a folder, whatever the source said.
        EXPECT_EQ(a.version_made_by >> 8, 3);
        EXPECT_EQ(a.external_attr, a.name.ends_with('/') ? (040755u << 16) | 0x10 : 0100644u << 16);
        EXPECT_EQ(a.extra, kept[i]->extra);
        EXPECT_EQ(after.raw_data(a), before.raw_data(*kept[i]));
    }
    EXPECT_EQ(after.entries()[kept.size() + 1].name, "content.xml");
    EXPECT_EQ(after.entries()[kept.size() + 2].name, "meta.xml");
    DocumentContent d = read_odt(path);
    EXPECT_EQ(d.lines, (std::vector<Text>{U"new text", U"second"}));
    EXPECT_EQ(d.fmt_lines, fmt);
    // Its own automatic styles stay next to ours.
    auto names = auto_style_names(TempDir::read(path));
    EXPECT_GT(names.size(), 3u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "T_Bold"), 1);
}

// Saved over, a package whose footer reuses the body's style names keeps the
// body's bold, italic and page break, and its footer styles as they were.
TEST(OdtWrite, SavingOverAFooterThatReusesTheBodysStyleNamesKeepsTheBodysFormatting) {
    TempDir dir;
    const std::string styles = footer_names_styles();
    const std::string path = dir.write("footer.odt", odt(footer_names_content(), &styles));
    DocumentContent d = read_odt(path);
    ASSERT_EQ(d.fmt_lines, FOOTER_NAMES_SPANS);
    d.lines.back() += U" typed";
    write_odt(d.lines, path, path, &d.fmt_lines, &d.pagebreak_lines);
    DocumentContent again = read_odt(path);
    EXPECT_EQ(again.lines, d.lines);
    EXPECT_EQ(again.fmt_lines, FOOTER_NAMES_SPANS);
    EXPECT_EQ(again.pagebreak_lines, FOOTER_NAMES_BREAKS);
    EXPECT_EQ(ZipReader(TempDir::read(path)).read("styles.xml"), styles);
}

// A zip written byte by byte as another producer may write it: stored
// members with the extra fields and attributes given.
struct RawMember {
    std::string name, data, local_extra, extra;
    uint16_t made_by = 20;  // MS-DOS
    uint32_t external_attr = 0;
};

std::string raw_zip(const std::vector<RawMember>& members) {
    auto put16 = [](std::string& out, size_t v) {
        out.push_back(char(v & 0xff));
        out.push_back(char((v >> 8) & 0xff));
    };
    auto put32 = [&](std::string& out, size_t v) {
        put16(out, v & 0xffff);
        put16(out, (v >> 16) & 0xffff);
    };
    auto crc_of = [](const std::string& s) {
        return ::crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size()));
    };
    std::string out, central;
    for (const RawMember& m : members) {
        const size_t offset = out.size();
        put32(out, 0x04034b50);
        put16(out, 20);
        for (size_t v : {0, 0, 0, 0x21}) put16(out, v);  // flags, stored, time, date
        for (size_t v : {size_t(crc_of(m.data)), m.data.size(), m.data.size()}) put32(out, v);
        put16(out, m.name.size());
        put16(out, m.local_extra.size());
        out += m.name + m.local_extra + m.data;
        put32(central, 0x02014b50);
        put16(central, m.made_by);
        for (size_t v : {20, 0, 0, 0, 0x21}) put16(central, v);  // needed, flags, stored, time, date
        for (size_t v : {size_t(crc_of(m.data)), m.data.size(), m.data.size()}) put32(central, v);
        for (size_t v : {m.name.size(), m.extra.size(), size_t(0), size_t(0), size_t(0)}) put16(central, v);
        put32(central, m.external_attr);
        put32(central, offset);
        central += m.name + m.extra;
    }
    const size_t cd_offset = out.size();
    out += central;
    put32(out, 0x06054b50);
    for (size_t v : {size_t(0), size_t(0), members.size(), members.size()}) put16(out, v);
    put32(out, central.size());
    put32(out, cd_offset);
    put16(out, 0);
    return out;
}

// What unzip prints, run with these arguments before the package's path.
std::string unzip(std::vector<std::string> args, const std::string& path) {
    ProcessOptions opt;
    opt.capture_stdout = opt.capture_stderr = true;
    opt.timeout_seconds = 60;
    args.insert(args.begin(), "unzip");
    args.push_back(path);
    ProcessResult r = run_process(args, opt);
    EXPECT_TRUE(r.started && r.exit_status == 0) << ::testing::PrintToString(args) << ": " << r.err;
    return r.out;
}

std::vector<std::string> unzip_names(const std::string& path) {
    const std::string out = unzip({"-Z1"}, path);
    std::vector<std::string> names;
    for (size_t from = 0, nl; (nl = out.find('\n', from)) != std::string::npos; from = nl + 1)
        names.push_back(out.substr(from, nl - from));
    return names;
}

// A member may carry a Unicode path field (0x7075) that names it otherwise
// for zip tools that honour it. Saved over, such a package holds each name
// once for them too: a copied member keeps no field that renames it.
TEST(OdtWrite, ACopiedMemberKeepsNoFieldThatRenamesIt) {
    TempDir dir;
    const std::string posing = "zip-test-additional-file", posed = "content.xml";
    const uLong name_crc = ::crc32(0, reinterpret_cast<const Bytef*>(posing.data()), uInt(posing.size()));
    std::string unicode_path("\x75\x70", 2);
    unicode_path += char(5 + posed.size());
    unicode_path += '\0';
    unicode_path += '\1';
    for (int i = 0; i < 4; ++i) unicode_path += char((name_crc >> (8 * i)) & 0xff);
    unicode_path += posed;
    const std::string timestamp("\x55\x54\x05\x00\x01\x00\x00\x00\x60", 9);
    const std::string path = dir.write(
        "posing.odt", raw_zip({{"mimetype", "application/vnd.oasis.opendocument.text", "", ""},
                               {posing, "old text", timestamp + unicode_path, unicode_path + timestamp},
                               {"content.xml", content_xml("<text:p>old text</text:p>"), "", ""}}));
    // What zip tools made of it before: two members named content.xml.
    std::vector<std::string> before = unzip_names(path);
    ASSERT_EQ(std::count(before.begin(), before.end(), posed), 2) << ::testing::PrintToString(before);

    write_odt({U"new text"}, path, path);
    std::vector<std::string> written;
    ZipReader saved(TempDir::read(path));
    for (const ZipEntry& e : saved.entries()) written.push_back(e.name);
    EXPECT_EQ(written, (std::vector<std::string>{"mimetype", posing, "META-INF/manifest.xml", "content.xml", "meta.xml"}));
    EXPECT_EQ(unzip_names(path), written);
    const ZipEntry& copied = *saved.find(posing);
    EXPECT_EQ(copied.extra, timestamp);
    EXPECT_EQ(copied.local_extra, timestamp);
    EXPECT_EQ(saved.read(copied), "old text");
    EXPECT_EQ(read_odt(path).lines, std::vector<Text>{U"new text"});
}

// The kind of file unzip makes of a member, or 0 when it made none.
mode_t unzipped_kind(const std::string& folder, const std::string& member) {
    struct stat st {};
    return ::lstat((folder + "/" + member).c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// A package from elsewhere may hold members whose names are not UTF-8 (an
// old code page's "caf\xE9.png") and one whose mode has unzip make a link of
// it. Saved over, its manifest is XML that lists the first by the name
// LibreOffice reads it by (once, though "caf\xE8.png" reads the same), and
// the link unzips as a regular file holding the bytes it held; a folder
// entry stays a folder. Saved again, the manifest finds every member listed
// and stays as it was.
TEST(OdtWrite, ASavedPackageHasAManifestOfXmlAndNoLinkWhateverItsMembers) {
    TempDir dir;
    const std::string odd = "Pictures/caf\xE9.png", link = "Pictures/link.png", target = "../../../../etc/passwd";
    const std::string path =
        dir.write("odd.odt", raw_zip({{"mimetype", "application/vnd.oasis.opendocument.text", "", ""},
                                      {"content.xml", content_xml("<text:p>old text</text:p>"), "", ""},
                                      {"Configurations2/toolbar/", "", "", ""},
                                      {odd, "png", "", ""},
                                      {"Pictures/caf\xE8.png", "png", "", ""},
                                      {link, target, "", "", (3 << 8) | 30, 0120777u << 16}}));
    const ZipReader source(TempDir::read(path));
    unzip({"-q", "-d", dir.file("before")}, path);
    ASSERT_EQ(unzipped_kind(dir.file("before"), link), S_IFLNK);

    write_odt({U"new text"}, path, path);
    const ZipReader saved(TempDir::read(path));
    const std::string manifest = saved.read("META-INF/manifest.xml");
    std::unique_ptr<XmlElement> root;
    ASSERT_NO_THROW(root = xml_parse(manifest)) << manifest;
    std::multiset<std::string> listed;
    for (const XmlElement* e : root->find_all(xml_tag(NS_MANIFEST, "file-entry")))
        listed.insert(e->get(xml_tag(NS_MANIFEST, "full-path")));
    EXPECT_EQ(listed, (std::multiset<std::string>{"/", "content.xml", "meta.xml", "Pictures/caf\uFFFD.png", link}));
    const ZipEntry* copied = saved.find(link);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->external_attr, 0100644u << 16);
    EXPECT_EQ(copied->crc32, source.find(link)->crc32);
    EXPECT_EQ(saved.raw_data(*copied), source.raw_data(*source.find(link)));
    EXPECT_EQ(saved.read(odd), "png");
    unzip({"-q", "-d", dir.file("after")}, path);
    EXPECT_EQ(unzipped_kind(dir.file("after"), link), S_IFREG);
    EXPECT_EQ(TempDir::read(dir.file("after/" + link)), target);
    EXPECT_EQ(unzipped_kind(dir.file("after"), odd), S_IFREG);
    EXPECT_EQ(unzipped_kind(dir.file("after"), "Configurations2/toolbar"), S_IFDIR);
    EXPECT_EQ(read_odt(path).lines, std::vector<Text>{U"new text"});

    write_odt({U"newer text"}, path, path);
    EXPECT_EQ(ZipReader(TempDir::read(path)).read("META-INF/manifest.xml"), manifest);
}

TEST(OdtWrite, SourcesThatCannotBeUsed) {
    TempDir dir;
    // No content.xml: rewritten, other members kept.
    std::string partial = dir.write("p.odt", package({{"mimetype", "x"}, {"Pictures/a.png", "png"}}));
    write_odt({U"hi"}, partial, partial);
    ZipReader z(TempDir::read(partial));
    EXPECT_TRUE(z.contains("Pictures/a.png"));
    EXPECT_FALSE(z.contains("styles.xml"));
    EXPECT_EQ(read_odt(partial).lines, std::vector<Text>{U"hi"});
    // Body-less content: the template's tree replaces it.
    std::string bodyless = dir.write("b.odt", odt("<office:document-content" + NS_DECLS + "/>"));
    write_odt({U"hi"}, bodyless, bodyless);
    EXPECT_EQ(read_odt(bodyless).lines, std::vector<Text>{U"hi"});

    // Failures leave the destination byte-identical.
    struct {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"plain text file", "not a zip\n"},
        {"malformed content.xml", odt("<office:document-content><x>")},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        std::string path = dir.write("bad.odt", b.bytes);
        EXPECT_ANY_THROW(write_odt({U"new"}, path, path));
        EXPECT_EQ(TempDir::read(path), b.bytes);
    }
    std::string good = dir.file("g.odt");
    write_odt({U"old"}, good);
    std::string old_bytes = TempDir::read(good);
    set_atomic_write_failure_for_tests("No space left on device");
    EXPECT_THROW(write_odt({U"new"}, good, good), FsError);
    set_atomic_write_failure_for_tests("");
    EXPECT_EQ(TempDir::read(good), old_bytes);
    EXPECT_THROW(write_odt({U"x"}, dir.file("no/such/dir.odt")), FsError);
}

std::string odt_fixture(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / "../fixtures/odt" / name).string();
}

TEST(OdtWrite, SavingOverAPackageKeepsItsProperties) {
    TempDir dir;
    std::string path = dir.file("props.odt");
    std::filesystem::copy_file(odt_fixture("props.odt"), path);
    write_odt({U"new text"}, path, path);
    std::string meta = ZipReader(TempDir::read(path)).read("meta.xml");
    for (const char* kept : {"<dc:title>The Lighthouse Keeper</dc:title>", "<dc:subject>A novella</dc:subject>",
                             "<dc:description>First draft, chapters one to three.</dc:description>",
                             "<meta:keyword>sea</meta:keyword>", "<meta:keyword>light</meta:keyword>",
                             "<meta:initial-creator>Ada Quill</meta:initial-creator>", "<dc:creator>Ben Marsh</dc:creator>",
                             "<dc:language>en-GB</dc:language>",
                             "<meta:user-defined meta:name=\"Draft\" meta:value-type=\"float\">3</meta:user-defined>"})
        EXPECT_NE(meta.find(kept), std::string::npos) << kept << "\n" << meta;
    for (const char* gone : {"LibreOffice", "document-statistic"}) EXPECT_EQ(meta.find(gone), std::string::npos) << gone;
    EXPECT_EQ(meta.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    auto root = xml_parse(meta);
    XmlElement* m = root->find(xml_tag(NS_OFFICE, "meta"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->find(xml_tag(NS_META, "generator"))->text, "inkwren_1.0/1.0");
    EXPECT_EQ(m->find_all(xml_tag(NS_META, "generator")).size(), 1u);
    EXPECT_EQ(m->find(xml_tag(NS_META, "creation-date"))->text, m->find(xml_tag(NS_DC, "date"))->text);

    // A meta.xml that is missing or damaged is made anew.
    for (const char* bad : {"", "<broken"}) {
        std::vector<Member> members = {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                       {"content.xml", content_xml("<text:p>x</text:p>")}};
        if (*bad) members.push_back({"meta.xml", bad});
        std::string other = dir.write("other.odt", package(members));
        write_odt({U"y"}, other, other);
        EXPECT_NE(ZipReader(TempDir::read(other)).read("meta.xml").find("inkwren_1.0/1.0"), std::string::npos);
    }
}

TEST(OdtWrite, MimetypeAndManifestRootAlwaysAgree) {
    const std::string text = "application/vnd.oasis.opendocument.text";
    auto manifest = [](const std::string& root_type, bool lists_meta = true) {
        std::string m = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
                        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">";
        if (!root_type.empty())
            m += "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" + root_type + "\"/>";
        m += "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>";
        if (lists_meta) m += "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>";
        return m + "</manifest:manifest>";
    };
    struct Case {
        const char* what;
        std::string mimetype, manifest_root;
        bool has_manifest;
        bool copied_raw;
        bool lists_meta = true;
    };
    const Case cases[] = {
        {"text", text, text, true, true},
        {"text-web", "application/vnd.oasis.opendocument.text-web", "application/vnd.oasis.opendocument.text-web", true, false},
        {"text-template", "application/vnd.oasis.opendocument.text-template",
         "application/vnd.oasis.opendocument.text-template", true, false},
        {"text-master", "application/vnd.oasis.opendocument.text-master", "application/vnd.oasis.opendocument.text-master",
         true, false},
        {"no root entry", text, "", true, false},
        {"no manifest", text, "", false, false},
        {"meta.xml not listed", text, text, true, false, false},
    };
    const std::string ns_manifest = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Member> members = {{"mimetype", c.mimetype}, {"content.xml", content_xml("<text:p>x</text:p>")}};
        if (c.has_manifest) members.push_back({"META-INF/manifest.xml", manifest(c.manifest_root, c.lists_meta)});
        std::string path = dir.write("doc.odt", package(members));
        ZipReader before(TempDir::read(path));
        write_odt({U"y"}, path, path);
        ZipReader after(TempDir::read(path));
        EXPECT_EQ(after.read("mimetype"), text);
        auto root = xml_parse(after.read("META-INF/manifest.xml"));
        std::vector<std::string> roots;
        std::set<std::string> listed;
        for (XmlElement* e : root->find_all(xml_tag(ns_manifest, "file-entry"))) {
            std::string path = e->get(xml_tag(ns_manifest, "full-path"));
            listed.insert(path);
            if (path == "/") roots.push_back(e->get(xml_tag(ns_manifest, "media-type")));
        }
        EXPECT_EQ(roots, std::vector<std::string>{text});
        EXPECT_TRUE(listed.count("content.xml") && listed.count("meta.xml"));
        if (c.copied_raw) {
            EXPECT_EQ(after.raw_data(*after.find("META-INF/manifest.xml")),
                      before.raw_data(*before.find("META-INF/manifest.xml")));
        }
    }
}

// A manifest written over a source lists exactly the members the new package
// holds: none that is not there, and every one that is.
TEST(OdtWrite, ARewrittenManifestListsOnlyTheMembersThePackageHolds) {
    const std::string ns_manifest = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
    auto manifest = [](std::initializer_list<const char*> paths) {
        std::string m = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
                        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
                        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\""
                        "application/vnd.oasis.opendocument.text\"/>";
        for (const char* p : paths)
            m += std::string("<manifest:file-entry manifest:full-path=\"") + p + "\" manifest:media-type=\"text/xml\"/>";
        return m + "</manifest:manifest>";
    };
    struct Case {
        const char* what;
        std::vector<Member> members;  // besides mimetype and content.xml
        std::set<std::string> listed;  // besides "/", content.xml and meta.xml
    };
    const Case cases[] = {
        {"no manifest and no styles.xml", {}, {}},
        {"no manifest, other members", {{"settings.xml", "<s/>"}, {"Pictures/a.png", "png"}}, {"settings.xml", "Pictures/a.png"}},
        {"a listed member that is not there",
         {{"META-INF/manifest.xml", manifest({"content.xml", "meta.xml", "styles.xml", "Pictures/gone.png"})}}, {}},
        {"a folder entry with something in it, and one without",
         {{"Configurations2/toolbar/", ""},
          {"META-INF/manifest.xml", manifest({"content.xml", "meta.xml", "Configurations2/", "Empty/"})}},
         {"Configurations2/"}},
        {"a member not listed", {{"styles.xml", "<s/>"}, {"META-INF/manifest.xml", manifest({"content.xml"})}},
         {"styles.xml"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Member> members = {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                       {"content.xml", content_xml("<text:p>x</text:p>")}};
        members.insert(members.end(), c.members.begin(), c.members.end());
        std::string path = dir.write("doc.odt", package(members));
        write_odt({U"y"}, path, path);
        ZipReader after(TempDir::read(path));
        auto root = xml_parse(after.read("META-INF/manifest.xml"));
        std::set<std::string> listed;
        for (XmlElement* e : root->find_all(xml_tag(ns_manifest, "file-entry")))
            listed.insert(e->get(xml_tag(ns_manifest, "full-path")));
        std::set<std::string> want = c.listed;
        want.insert({"/", "content.xml", "meta.xml"});
        EXPECT_EQ(listed, want);
        for (const std::string& p : listed) {
            if (p != "/" && p.back() != '/') {
                EXPECT_TRUE(after.contains(p)) << p;
            }
        }
    }
}

TEST(OdtWrite, ASourceInAnotherEncodingIsWrittenBackAsUtf8) {
    std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><office:document-content" + NS_DECLS +
                         "><office:automatic-styles><style:style style:name=\"\xC9t\" style:family=\"text\"/>"
                         "</office:automatic-styles><office:body><office:text><text:p>caf\xE9</text:p>"
                         "</office:text></office:body></office:document-content>";
    TempDir dir;
    std::string path = dir.write("latin.odt", odt(latin1));
    EXPECT_EQ(read_odt(path).lines, std::vector<Text>{U"caf\u00e9"});
    write_odt({U"th\u00e9 \u00bd"}, path, path);
    std::string content = ZipReader(TempDir::read(path)).read("content.xml");
    EXPECT_EQ(content.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_NE(content.find("style:name=\"\xC3\x89t\""), std::string::npos) << content;
    EXPECT_EQ(read_odt(path).lines, std::vector<Text>{U"th\u00e9 \u00bd"});
}

}  // namespace
