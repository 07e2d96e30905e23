/*
 * Tests for reading an OpenDocument text package into a DocumentContent, which holds its lines, a
 * span list of formatting flags for each line, the set of line indices where a new page starts,
 * and a bit mask of the kinds of content the model cannot keep. Packages are either built in
 * memory from content.xml and styles.xml strings through the fixture helpers, or loaded by path
 * from the fixtures/odt directory beside this source. read_both_ways reads each body twice, once
 * with its automatic styles ahead of the body and once with them after it, and expects the same
 * lines, breaks and losses from both. The last tests expect clear errors for hostile or damaged
 * packages and refusal of paths that are not regular files.
 */
#include "odt_fixture.h"
#include "platform/fs.h"
#include "support/temp_dir.h"
#include "support/writers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

using namespace odt_test;

const std::string PAGE = style("PB", "", "", "", "page", "paragraph");
// A styles.xml whose master pages are the page styles the tests name.
const std::string MASTER_PAGES =
    styles_xml("", master_page("Other") + master_page("A") + master_page("B"));

// Reads content.xml, with the given styles.xml when there is one, from a package built in memory,
// so no file is written; styles defaults to none.
DocumentContent read_content(const std::string& content, const std::string* styles = nullptr) {
    return read_odt_bytes(odt(content, styles));
}

// Resolves a fixture from this source file's directory through __FILE__, not from the working
// directory.
std::string fixture(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / "../fixtures/odt" / name).string();
}

TEST(OdtRead, ParagraphsHeadingsAndPageBreaks) {
    const std::string styles = styles_xml(style("Break", "", "", "", "page", "paragraph"));
    DocumentContent d = read_content(
        content_xml("<text:p text:style-name=\"PB\">one<text:line-break/>two<text:line-break/>three</text:p>"
                    "<text:h>head</text:h><text:p/><text:p text:style-name=\"Child\">x</text:p>"
                    "<text:p text:style-name=\"PB\">y</text:p><y:p xmlns:y=\"urn:y\">foreign</y:p>",
                    PAGE + style("Child", "", "", "Break", "", "paragraph")),
        &styles);
    EXPECT_EQ(d.lines, (std::vector<Text>{U"one", U"two", U"three", U"head", U"", U"x", U"y", U"foreign"}));
    // Every line gets a span list, including lines split out of one paragraph by a line break.
    EXPECT_EQ(d.fmt_lines.size(), d.lines.size());
    // "Child" breaks the page through its parent, as LibreOffice shows it.
    EXPECT_EQ(d.pagebreak_lines, (std::set<int>{0, 5, 6}));
}

// Sequence declarations give no line, a list header reads after the list items before it, a nested
// list's heading reads in place, and the table's header row reads before its body rows; the
// covered cell and the soft page break give nothing.
TEST(OdtRead, ListsSectionsAndTablesAreReadInDocumentOrder) {
    DocumentContent d = read_content(content_xml(
        "<text:sequence-decls><text:sequence-decl text:name=\"x\"/></text:sequence-decls>"
        "<text:p>before</text:p>"
        "<text:list><text:list-item><text:p>item 1</text:p><text:list><text:list-item><text:h>nested</text:h>"
        "</text:list-item></text:list></text:list-item><text:list-header><text:p>header</text:p></text:list-header></text:list>"
        "<text:section><text:p text:style-name=\"PB\">in section</text:p></text:section>"
        "<table:table><table:table-column/><table:table-header-rows><table:table-row><table:table-cell><text:p>h1</text:p>"
        "</table:table-cell></table:table-row></table:table-header-rows><table:table-row><table:table-cell>"
        "<text:p>c1</text:p><text:list><text:list-item><text:p>in cell list</text:p></text:list-item></text:list>"
        "</table:table-cell><table:covered-table-cell/></table:table-row></table:table>"
        "<text:soft-page-break/><text:p>after</text:p>",
        PAGE));
    EXPECT_EQ(d.lines, (std::vector<Text>{U"before", U"item 1", U"nested", U"header", U"in section", U"h1", U"c1",
                                          U"in cell list", U"after"}));
    // The only break is the PB paragraph in the section: before 0, item 1 at 1, nested 2, header
    // 3, in section 4.
    EXPECT_EQ(d.pagebreak_lines, (std::set<int>{4}));
}

// Frame text reads where the frame stands, the image frame gives no line, an index's source
// templates are skipped while its body reads, text:tab becomes a tab, and a box inside a paragraph
// reads after that paragraph's own text.
TEST(OdtRead, FramesTextBoxesAndIndexBodiesAreReadInDocumentOrder) {
    DocumentContent d = read_content(content_xml(
        "<text:p>before</text:p>"
        "<draw:frame text:anchor-type=\"page\"><draw:text-box><text:p>in the box</text:p>"
        "<text:list><text:list-item><text:p>box list</text:p></text:list-item></text:list></draw:text-box></draw:frame>"
        "<draw:frame text:anchor-type=\"page\"><draw:image/></draw:frame>"
        "<text:table-of-content><text:table-of-content-source><text:index-title-template>Template</text:index-title-template>"
        "<text:table-of-content-entry-template><text:index-entry-text/></text:table-of-content-entry-template>"
        "</text:table-of-content-source><text:index-body><text:index-title><text:p>Contents</text:p></text:index-title>"
        "<text:p>Chapter<text:tab/>1</text:p></text:index-body></text:table-of-content>"
        "<text:alphabetical-index><text:index-body><text:p>word, 3</text:p></text:index-body></text:alphabetical-index>"
        "<text:p>in a paragraph <draw:frame><draw:text-box><text:p>inline box</text:p></draw:text-box>"
        "</draw:frame>after</text:p>"));
    EXPECT_EQ(d.lines, (std::vector<Text>{U"before", U"in the box", U"box list", U"Contents", U"Chapter\t1",
                                          U"word, 3", U"in a paragraph after", U"inline box"}));
    // The mask must be exactly these four kinds: the boxes, the list inside one, the image frame
    // and the two indexes.
    EXPECT_EQ(d.lost_content, unsigned(LOST_TEXT_BOXES | LOST_LISTS | LOST_IMAGES | LOST_INDEXES));
}

TEST(OdtRead, LibreOfficeTextBoxAndContentsKeepTheirText) {
    DocumentContent d = read_odt(fixture("textbox-toc.odt"));
    EXPECT_EQ(d.lines, texts({"Text in a box", "Second box line", "Contents", "The Start\t1", "The End\t1", "The Start",
                              "Body text.", "The End"}));
    // In "Text in a box" the word box covers characters 10 to 12, so the span 10..13 with flag 1
    // marks that word, its end exclusive.
    EXPECT_EQ(d.fmt_lines[0], (SpanList{{10, 13, 1}}));
    // Only these two bits are checked; the fixture may set others.
    EXPECT_EQ(d.lost_content & (LOST_TEXT_BOXES | LOST_INDEXES), unsigned(LOST_TEXT_BOXES | LOST_INDEXES));
}

// Three bodies without text: an empty office:text, a document with no office:body at all, and a
// spreadsheet body.
TEST(OdtRead, EmptyBodiesGiveTheEmptyDocument) {
    const std::string bodies[] = {
        content_xml(""),
        "<office:document-content" + NS_DECLS + "/>",
        "<office:document-content" + NS_DECLS + "><office:body><office:spreadsheet/></office:body></office:document-content>",
    };
    for (const std::string& c : bodies) {
        DocumentContent d = read_content(c);
        // Even a document without text reads as one empty line with one empty span list.
        EXPECT_EQ(d.lines, std::vector<Text>{U""});
        EXPECT_EQ(d.fmt_lines, std::vector<SpanList>(1));
        EXPECT_TRUE(d.pagebreak_lines.empty());
    }
}

// Both is defined twice, as a bold automatic style in content.xml and an italic common style in
// styles.xml; Auto is automatic with its parent Only in styles.xml.
TEST(OdtRead, StylesXmlIsOptionalAndHoldsTheCommonStyles) {
    std::string body = "<text:p text:style-name=\"Both\">a</text:p><text:p text:style-name=\"Auto\">b</text:p>"
                       "<text:p text:style-name=\"Only\">c</text:p>";
    auto para = [](const char* name, const char* fw, const char* fs, const char* parent) {
        return style(name, fw, fs, parent, "", "paragraph");
    };
    std::string content = content_xml(body, para("Both", "bold", "", "") + para("Auto", "", "", "Only"));
    std::string styles = styles_xml(para("Both", "", "italic", "") + para("Only", "bold", "", ""));
    // Flag 1 alone on Both's line means the automatic style is taken whole: the common style's
    // italic is not merged into it.
    DocumentContent d = read_content(content, &styles);
    // "Both" is the automatic style of its name, and "Auto" inherits the bold
    // of its parent in styles.xml, as LibreOffice shows them.
    EXPECT_EQ(d.fmt_lines, (std::vector<SpanList>{{{0, 1, 1}}, {{0, 1, 1}}, {{0, 1, 1}}}));
    // An unterminated styles.xml does not make the read fail: it reads as if there were no
    // styles.xml, so Auto and Only lose the bold that came from there, while the automatic Both
    // keeps it.
    std::string broken = "<office:document-styles";
    DocumentContent without = read_content(content, &broken);
    EXPECT_EQ(without.fmt_lines, (std::vector<SpanList>{{{0, 1, 1}}, {}, {}}));
    EXPECT_EQ(read_content(content).fmt_lines, without.fmt_lines);
}

TEST(OdtRead, FixturesFromOtherWriters) {
    DocumentContent lo = read_odt(fixture("lo-rich.odt"));
    EXPECT_EQ(lo.lines, texts({"# The First Chapter", "Plain with bold, italic and both.",
                               "  Indented, two  spaces,\ta tab.", "A strong and an emphasised word.",
                               "Whole paragraph bold by its style.", "First line", "second line",
                               "After the page break: café — “quotes” ünïcödé.", "List item one", "List item two",
                               "Cell A1", "Cell B1", "Last paragraph."}));
    // In "Plain with bold, italic and both." the word bold is 11..15 with flag 1, italic 17..23
    // with flag 2 and both 28..32 with flag 3; the paragraph bold by its style is 34 characters
    // long, so it carries one span 0..34.
    EXPECT_EQ(lo.fmt_lines[1], (SpanList{{11, 15, 1}, {17, 23, 2}, {28, 32, 3}}));
    EXPECT_EQ(lo.fmt_lines[3], (SpanList{{2, 8, 1}, {16, 26, 2}}));
    EXPECT_EQ(lo.fmt_lines[4], (SpanList{{0, 34, 1}}));
    EXPECT_EQ(lo.fmt_lines[9], (SpanList{{10, 13, 1}}));
    EXPECT_EQ(lo.pagebreak_lines, std::set<int>{7});

    DocumentContent pd = read_odt(fixture("pandoc-chapters.odt"));
    ASSERT_EQ(pd.lines.size(), 6u);
    EXPECT_EQ(pd.lines[0], U"Chapter One");
    EXPECT_EQ(pd.lines[3], U"second item with bold");
    EXPECT_EQ(pd.fmt_lines[3], (SpanList{{17, 21, 1}}));
    EXPECT_EQ(pd.lines[4], U"Chapter Two");
    std::string l1 = utf8_encode(pd.lines[1]);
    // Offsets on this line are found by searching its UTF-8 text: 15 is the length of "bold words
    // here", and the flag-2 span starts 20 characters after the bold one and runs for 12.
    size_t bold_at = l1.find("bold words here");
    ASSERT_NE(bold_at, std::string::npos);
    EXPECT_EQ(pd.fmt_lines[1], (SpanList{{int(bold_at), int(bold_at) + 15, 1}, {int(bold_at) + 20, int(bold_at) + 32, 2}}));
}

// Each paragraph as LibreOffice's text conversion of the file shows it, with
// the paragraphs of notes and text boxes after the one that holds them.
TEST(OdtRead, TextAsLibreOfficeShowsItWithNotesAndBoxesAfterTheirParagraph) {
    // A source ending in .xml is a bare content.xml; any other is a whole package. spans holds one
    // list per line, and breaks holds the indices of lines that start a page.
    struct Case {
        const char* source;  // a LibreOffice-made package, or a hand-written content.xml
        std::vector<Text> lines;
        std::vector<SpanList> spans;
        std::set<int> breaks;
    };
    // In notes.odt the citations 1 and i stay in the running text, and each note's paragraphs
    // follow as lines led by their citation, so a two-paragraph note gives two lines both led by
    // 1. In breaks.odt pages start at 2, 4, 5 and 7; a paragraph that ends its page puts the break
    // on the line after it.
    const Case cases[] = {
        {"indented.content.xml",
         {U"An indented export ", U"Bold italic and plain, split over lines in one paragraph. ",
          U"A note 1 and a comment  here. ", U"1 The note itself. ", U"Real\ttab,  spaces and a", U"line break. ",
          U" Beside the box, lucy. ", U"In the box "},
         {{{12, 18, 1}}, {{0, 4, 1}, {5, 11, 2}, {23, 40, 1}}, {}, {{6, 10, 2}}, {}, {}, {}, {{7, 10, 1}}},
         {2}},
        {"notes.odt",
         {U"Some text1 with a footnotei.", U"1 Footnote text.", U"1 Its second paragraph.", U"i An endnote.",
          U"A bold2 word.", U"2 Plain note.", U"Next paragraph."},
         {{}, {{11, 15, 1}}, {}, {{5, 12, 2}}, {{2, 7, 1}}, {}, {}},
         {}},
        {"comments.odt", {U"Foobarbaz", U"A word and more.", U"Ruby \u6f22\u5b57 base."}, {{}, {}, {}}, {}},
        {"frames.odt",
         {U"Page Content", U"Frame bold and italic", U"a", U"b", U"c", U"d", U"ipsum dolor.", U"After the caption.",
          U"A caption", U"After."},
         {{}, {{6, 10, 1}, {15, 21, 2}}, {}, {}, {}, {}, {}, {}, {{2, 9, 2}}, {}},
         {}},
        {"breaks.odt",
         {U"First page, landscape.", U"Ends its page.", U"Second page.", U"A chapter ends here.", U"Third page.",
          U"Fourth page, portrait again.", U"Bold, and ends its page through its parent.", U"Fifth page."},
         {{}, {}, {}, {}, {}, {}, {{0, 43, 1}}, {}},
         {2, 4, 5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string name = c.source;
        // A name ending in .xml is read as content.xml through read_content, anything else as a
        // package file.
        DocumentContent d = name.ends_with(".xml") ? read_content(TempDir::read(fixture(name)))
                                                   : read_odt(fixture(name));
        EXPECT_EQ(d.lines, c.lines);
        EXPECT_EQ(d.fmt_lines, c.spans);
        EXPECT_EQ(d.pagebreak_lines, c.breaks);
    }
}

// Compared with LibreOffice's page count: a paragraph's breaks count in the
// body and in lists, not in tables or frames; a break after the last
// paragraph adds no page; a master page breaks unless the document opens with it.
TEST(OdtRead, PageBreaksCountWhereLibreOfficeBreaksThePage) {
    // After breaks the page after its paragraph, Master names the master page Other that
    // MASTER_PAGES defines, NoMaster names an empty master page, and NoSuchPage names Nope, which
    // MASTER_PAGES lacks; PAGE adds PB, which breaks before.
    const std::string styles =
        "<style:style style:name=\"After\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:break-after=\"page\"/></style:style>" + style_naming_page("Master", "paragraph", "Other") +
        style_naming_page("NoMaster", "paragraph", "") + style_naming_page("NoSuchPage", "paragraph", "Nope") + PAGE;
    // A one-row, one-cell table holding a single paragraph of the given style.
    auto cell = [](const std::string& style, const char* text) {
        return "<table:table><table:table-row><table:table-cell><text:p text:style-name=\"" + style + "\">" + text +
               "</text:p></table:table-cell></table:table-row></table:table>";
    };
    auto para = [](const std::string& style, const char* text) {
        return "<text:p text:style-name=\"" + style + "\">" + text + "</text:p>";
    };
    struct Case {
        const char* what;
        std::string body;
        std::set<int> breaks;
    };
    // Traces by line index: Master a 0, b 1, Master c 2 gives {2}, because the master page on the
    // first line opens the document. After a 0 with Master b 1 gives a single break at 1, since
    // both land on the same index. In the list case, b 1 breaks for its master page and d 3 for
    // c's break after. With a note inside a, its line n sits at 1, so After moves the break to b
    // at 2, and the PB paragraph inside the note counts for nothing.
    const Case cases[] = {
        {"master page first and later", para("Master", "a") + para("", "b") + para("Master", "c"), {2}},
        {"empty master page name", para("", "a") + para("NoMaster", "b"), {}},
        {"a master page the package does not have", para("", "a") + para("NoSuchPage", "b"), {}},
        {"break after the last paragraph", para("", "a") + para("After", "b"), {}},
        {"break after and master page make one break", para("After", "a") + para("Master", "b"), {1}},
        {"break after reaches a table's first cell", para("After", "a") + cell("", "b"), {1}},
        {"breaks inside tables do not count",
         para("", "a") + cell("PB", "b") + cell("Master", "c") + cell("After", "d") + para("", "e"), {}},
        {"in a list they count",
         para("", "a") + "<text:list><text:list-item>" + para("Master", "b") + para("After", "c") +
             "</text:list-item></text:list>" + para("", "d"),
         {1, 3}},
        {"a text box anchored to the page does not open the document",
         "<draw:frame text:anchor-type=\"page\"><draw:text-box>" + para("", "box") + "</draw:text-box></draw:frame>" +
             para("Master", "a") + para("Master", "b"),
         {2}},
        {"nor in a text box",
         para("", "a") + "<draw:frame text:anchor-type=\"page\"><draw:text-box>" + para("PB", "b") +
             para("After", "c") + "</draw:text-box></draw:frame>" + para("", "d"),
         {}},
        {"a note's paragraphs come before the next page",
         "<text:p text:style-name=\"After\">a<text:note><text:note-citation>1</text:note-citation><text:note-body>" +
             para("PB", "n") + "</text:note-body></text:note></text:p>" + para("", "b"),
         {2}},
    };
    // Each body is read with the same automatic styles and with MASTER_PAGES as styles.xml, so
    // Other resolves and Nope does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_content(content_xml(c.body, styles), &MASTER_PAGES).pagebreak_lines, c.breaks);
    }
}

// A source containing '<' is a body, anything else a fixture name.
TEST(OdtRead, ReportsContentTheModelCannotKeep) {
    struct Case {
        const char* what;
        std::string source;  // a fixture name or a body
        unsigned kinds;
    };
    const Case cases[] = {
        {"picture", "lost-image.odt", LOST_IMAGES},
        {"table", "lost-table.odt", LOST_TABLES},
        {"numbered list", "lost-list.odt", LOST_LISTS},
        {"footnote", "lost-note.odt", LOST_NOTES},
        {"notes keep their text but not their place", "notes.odt", LOST_NOTES},
        {"text boxes too, and the picture and table in them", "frames.odt",
         LOST_TEXT_BOXES | LOST_IMAGES | LOST_TABLES},
        {"comments and ruby text are not kept", "comments.odt", LOST_COMMENTS | LOST_OTHER},
        {"page breaks are kept, a later page style is not", "breaks.odt", LOST_PAGE_STYLES},
        {"headings and a list", "pandoc-chapters.odt", LOST_HEADINGS | LOST_LISTS},
        {"plain paragraphs and marks", "<text:sequence-decls/><text:p>a<text:s/><text:tab/><text:bookmark text:name=\"b\"/>"
                                      "<text:soft-page-break/><text:span>b</text:span></text:p>", 0},
        {"tracked changes stay out of the text",
         "<text:tracked-changes><text:changed-region><text:deletion><text:p>gone</text:p></text:deletion>"
         "</text:changed-region></text:tracked-changes><text:p>x<text:change-start text:change-id=\"c\"/></text:p>",
         LOST_CHANGES},
        {"table of contents and section",
         "<text:table-of-content><text:table-of-content-source/><text:index-body><text:p>Entry</text:p></text:index-body>"
         "</text:table-of-content><text:section><text:p>In a section</text:p></text:section>",
         LOST_INDEXES | LOST_SECTIONS},
        {"text box holding a picture",
         "<text:p><draw:frame><draw:text-box><text:p>box<draw:frame><draw:image/></draw:frame></text:p>"
         "</draw:text-box></draw:frame></text:p>",
         LOST_TEXT_BOXES | LOST_IMAGES},
        {"unknown field", "<text:p>Page <text:page-number>3</text:page-number></text:p>", LOST_OTHER},
        {"comment", "<text:p>x<office:annotation><text:p>note</text:p></office:annotation></text:p>", LOST_COMMENTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentContent d = c.source.find('<') == std::string::npos ? read_odt(fixture(c.source))
                                                                     : read_content(content_xml(c.source));
        // Each case must set exactly its bits. Spaces, tabs, bookmarks, soft page breaks and spans
        // lose nothing, and notes lose only their place, since their text still reads.
        EXPECT_EQ(d.lost_content, c.kinds);
    }

    // What this program writes reports nothing, also over a package from elsewhere.
    TempDir dir;
    std::string saved = dir.file("saved.odt");
    std::filesystem::copy_file(fixture("lo-rich.odt"), saved);
    // The copy does report losses before the save, so the zero after it shows that the save drops
    // them and not that the fixture was plain to begin with.
    EXPECT_NE(read_odt(saved).lost_content, 0u);
    std::vector<SpanList> fmt = {{{0, 4, FMT_BOLD}}, {}};
    std::set<int> pb = {1};
    write_odt(texts({"bold  and\ttab", " two"}), saved, saved, &fmt, &pb);
    EXPECT_EQ(read_odt(saved).lost_content, 0u);
}

// What LibreOffice shows for each paragraph of nested-spans.odt (seen in its
// HTML and ODT conversions of the file): inner styles change only what they set.
TEST(OdtRead, NestedSpansReadAsLibreOfficeShowsThem) {
    DocumentContent d = read_odt(fixture("nested-spans.odt"));
    // Spans are start, exclusive end and flags, where 1 is FMT_BOLD, 2 the emphasis and 3 both, as
    // strong-em.odt shows. {3,5,1},{5,7,3},{7,9,1} is bold, then both flags where the inner span
    // sits, then bold again. An inner normal weight leaves 5..7 with no span at all, and an inner
    // style with no properties leaves one span 3..9 rather than three.
    const std::vector<SpanList> seen = {
        {{3, 5, 1}, {5, 7, 3}, {7, 9, 1}},                // automatic italic in automatic bold
        {{3, 5, 1}, {5, 7, 3}, {7, 9, 1}},                // named italic in named bold
        {{3, 5, 1}, {5, 7, 3}, {7, 9, 1}},                // named in automatic
        {{3, 5, 1}, {5, 7, 3}, {7, 9, 1}},                // automatic in named
        {{3, 5, 1}, {7, 9, 1}},                           // named normal weight in named bold
        {{3, 9, 1}},                                      // a style without properties
        {{3, 5, 1}, {7, 9, 1}},                           // automatic normal weight in automatic bold
        {{0, 3, 1}, {3, 5, 3}, {5, 6, 1}, {6, 8, 3}},     // italic spans in a bold paragraph
        {{3, 5, 2}, {5, 7, 3}, {7, 9, 2}},                // automatic style with a named parent
        {{4, 6, 2}, {6, 8, 3}, {8, 10, 2}},               // named bold in named italic
        {{4, 9, 1}, {9, 13, 3}, {13, 15, 1}},             // three levels
        {{4, 6, 1}, {6, 9, 3}, {9, 13, 2}, {13, 15, 1}},  // three named levels ending in normal weight
    };
    ASSERT_EQ(d.fmt_lines.size(), seen.size());
    // Each line's text is printed on failure to show which paragraph differs.
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(d.fmt_lines[i], seen[i]) << utf8_encode(d.lines[i]);

    DocumentContent html = read_odt(fixture("strong-em.odt"));
    EXPECT_EQ(html.lines, texts({"Plain, strong, emphasis and both at once.", "Emphasis with strong inside it."}));
    // In "Plain, strong, emphasis and both at once." strong covers 7..13, emphasis 15..23 and the
    // phrase that has both 28..40; the second line is emphasis over 0..14 with strong inside over
    // 14..27.
    EXPECT_EQ(html.fmt_lines, (std::vector<SpanList>{{{7, 13, 1}, {15, 23, 2}, {28, 40, 3}},
                                                     {{0, 14, 2}, {14, 27, 3}, {27, 31, 2}}}));
}

// A package built to break the reader, and a fragment that its error message must contain.
struct HostileFile {
    const char* what;
    std::string bytes;
    const char* message_part;
};

// deep holds 5000 spans that are never closed, which is malformed XML as well, so the nesting
// message shows that the depth limit trips before the mismatched end tag is reached. many_spaces
// asks for 2000 × 99999 = 199,998,000 spaces in all, while each single count stays below the
// per-count limit that the text:c="2000000000" case trips.
TEST(OdtRead, HostilePackagesFailWithAClearError) {
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<text:span>";
    std::string many_spaces;
    for (int i = 0; i < 2000; ++i) many_spaces += "<text:s text:c=\"99999\"/>";
    const HostileFile cases[] = {
        {"not a zip", "just some text\n", "not a zip archive"},
        {"missing content.xml", package({{"mimetype", "x"}, {"styles.xml", "<a/>"}}), "no member named content.xml"},
        {"malformed XML", odt("<office:document-content><unclosed>"), "line"},
        {"deep nesting", odt(content_xml("<text:p>" + deep + "</text:p>")), "nested too deeply"},
        {"huge text:c", odt(content_xml("<text:p><text:s text:c=\"2000000000\"/></text:p>")), "space count too large"},
        {"many large text:c", odt(content_xml("<text:p>" + many_spaces + "</text:p>")), "too many repeated spaces"},
    };
    TempDir dir;
    for (const HostileFile& c : cases) {
        SCOPED_TRACE(c.what);
        // FAIL returns from the test when read_odt does not throw; any exception type passes as
        // long as its message holds the fragment.
        try {
            read_odt(dir.write("h.odt", c.bytes));
            FAIL();
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

// Older producers name the automatic styles of styles.xml (those of headers,
// footers and master pages) P1, T1, ... as content.xml names the body's. The
// body is read with its own: a footer's P1 or T1 never stands for them, nor
// for a parent, nor for a page break, while a common style of styles.xml still
// wins as above.
TEST(OdtRead, TheBodyKeepsItsOwnStylesWhenAFooterReusesTheirNames) {
    const std::string content = footer_names_content(), styles = footer_names_styles();
    DocumentContent d = read_content(content, &styles);
    EXPECT_EQ(d.lines, FOOTER_NAMES_LINES);
    EXPECT_EQ(d.fmt_lines, FOOTER_NAMES_SPANS);
    EXPECT_EQ(d.pagebreak_lines, FOOTER_NAMES_BREAKS);
    EXPECT_EQ(d.lost_content, LOST_HEADINGS);
    // The same styles found whole, as when the styles follow the body.
    auto content_root = xml_parse(content), styles_root = xml_parse(styles);
    // Collected from both parsed trees at once: the body's P1 is a page style with a break before
    // it, no paragraph style named P3 is kept, and the common style Common keeps its bold.
    CollectedStyles all = collect_package_styles(*content_root, styles_root.get());
    EXPECT_TRUE(all.pages.at("P1").break_before);
    EXPECT_EQ(all.paragraphs.count("P3"), 0u);
    EXPECT_TRUE(all.paragraphs.at("Common").bold);
}

// Each package reads as the case says LibreOffice shows it.
void expect_read_as_shown(const std::vector<StyleCase>& cases) {
    // Lines, spans and breaks are compared here; lost content is not.
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentContent d = read_content(c.content, &c.styles);
        EXPECT_EQ(d.lines, c.lines);
        EXPECT_EQ(d.fmt_lines, c.spans);
        EXPECT_EQ(d.pagebreak_lines, c.breaks);
    }
}

// Styles read as LibreOffice reads them (the interop tests check each case
// against it): by family, through chains of any depth in either order,
// automatic before common, an automatic style's parent among common styles
// only, and a loop broken where LibreOffice breaks it.
TEST(OdtRead, StylesAreReadByFamilyToAnyDepthAutomaticBeforeCommon) { expect_read_as_shown(style_cases()); }

// Font weights, the default paragraph style, "Standard" under a paragraph
// that names no style (or one not defined), and missing parents, read as
// LibreOffice shows them (the interop tests hold each case against it).
TEST(OdtRead, WeightsAndTheDefaultStyleReadAsLibreOfficeShowsThem) {
    // The standard cases, plus one for a break on the default style and one built from
    // WEIGHT_CASES, all checked the same way.
    std::vector<StyleCase> cases = standard_cases();
    cases.push_back(default_break_case());
    cases.push_back(weight_case(WEIGHT_CASES));
    expect_read_as_shown(cases);
}

TEST(OdtRead, StylesAfterTheBodyStillApply) {
    // Packages put their styles first; one that puts them after the body is
    // read the same way as long as the text is not read before them.
    std::string late = "<?xml version=\"1.0\"?><office:document-content" + NS_DECLS +
                       "><office:body><office:text><text:p text:style-name=\"PB\">a<text:span text:style-name=\"B\">"
                       "b</text:span></text:p><text:p text:style-name=\"PB\">c</text:p></office:text></office:body>"
                       "<office:automatic-styles>" + PAGE + style("B", "bold") +
                       "</office:automatic-styles></office:document-content>";
    DocumentContent d = read_content(late);
    EXPECT_EQ(d.lines, (std::vector<Text>{U"ab", U"c"}));
    EXPECT_EQ(d.fmt_lines[0], (SpanList{{1, 2, FMT_BOLD}}));
    EXPECT_EQ(d.pagebreak_lines, (std::set<int>{0, 1}));
}

TEST(OdtRead, MalformedXmlIsReportedBeforeAnErrorInTheText) {
    std::string doc = content_xml("<text:p><text:s text:c=\"x\"/></text:p><text:p>fine</text:p>");
    doc.resize(doc.size() - 10);  // cut short after the faulty paragraph
    // The first paragraph's text:c is not a number, an error in the text, and the cut end tags
    // leave the XML unterminated. Catching only XmlError means an error raised at the text:c would
    // escape the catch and fail the test.
    try {
        read_content(doc);
        FAIL();
    } catch (const XmlError& e) {
        EXPECT_NE(std::string(e.what()).find("line"), std::string::npos) << e.what();
    }
    // With well-formed XML, the same bad text:c after a good paragraph surfaces as an OdtError.
    EXPECT_THROW(read_content(content_xml("<text:p>a</text:p><text:p><text:s text:c=\"x\"/></text:p>")), OdtError);
}

TEST(OdtRead, NonRegularFilesAreRefused) {
    TempDir dir;
    std::string fifo = dir.file("doc.odt");
    // Opening a FIFO for reading blocks until a writer appears, and /dev/zero never ends, so a
    // reader that opened or read these paths before checking the file type would hang here instead
    // of throwing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.path(), std::string("/dev/zero"), dir.file("missing.odt")}) {
        SCOPED_TRACE(path);
        // The FIFO, the directory itself, /dev/zero and a missing file must each give FsError.
        EXPECT_THROW(read_odt(path), FsError);
    }
}

}  // namespace

namespace {

// The same body with its styles after it, which the reader reads from the
// whole tree instead of paragraph by paragraph.
std::string content_styles_last(const std::string& body, const std::string& auto_styles) {
    return "<?xml version=\"1.0\"?><office:document-content" + NS_DECLS + "><office:body><office:text>" + body +
           "</office:text></office:body><office:automatic-styles>" + auto_styles +
           "</office:automatic-styles></office:document-content>";
}

// Both ways of reading a body give the same document.
DocumentContent read_both_ways(const std::string& body, const std::string& auto_styles = "",
                               const std::string* styles = &MASTER_PAGES) {
    // MASTER_PAGES is the default styles.xml so that master-page names resolve. fmt_lines is not
    // compared between the two reads; callers check spans on the streamed result that is returned.
    DocumentContent streamed = read_content(content_xml(body, auto_styles), styles);
    DocumentContent whole = read_content(content_styles_last(body, auto_styles), styles);
    EXPECT_EQ(streamed.lines, whole.lines);
    EXPECT_EQ(streamed.pagebreak_lines, whole.pagebreak_lines);
    EXPECT_EQ(streamed.lost_content, whole.lost_content);
    return streamed;
}

// A cell covering repeat columns: repeat 1 writes no attribute, the text "-" gives an empty cell
// with no paragraph, and any other text, the empty string included, gives one paragraph.
std::string cell(const std::string& text, int repeat = 1) {
    std::string attr = repeat == 1 ? "" : " table:number-columns-repeated=\"" + std::to_string(repeat) + "\"";
    if (text == "-") return "<table:table-cell" + attr + "/>";
    return "<table:table-cell" + attr + "><text:p>" + text + "</text:p></table:table-cell>";
}

// A row that sets number-rows-repeated when repeat is above 1.
std::string row(const std::string& cells, int repeat = 1) {
    std::string attr = repeat == 1 ? "" : " table:number-rows-repeated=\"" + std::to_string(repeat) + "\"";
    return "<table:table-row" + attr + ">" + cells + "</table:table-row>";
}

// A table named T whose columns are declared in one repeated table-column element, with none when
// columns is 0, and with the table style when one is given.
std::string table(int columns, const std::string& rows, const std::string& style = "") {
    std::string cols = columns == 0 ? "" : "<table:table-column table:number-columns-repeated=\"" +
                                               std::to_string(columns) + "\"/>";
    std::string attr = style.empty() ? "" : " table:style-name=\"" + style + "\"";
    return "<table:table table:name=\"T\"" + attr + ">" + cols + rows + "</table:table>";
}

}  // namespace

// What LibreOffice shows of each table (its text conversion of the same
// packages): a cell written once for several columns is shown in each of
// them, as far as the table declares columns; a repeated row is shown once.
TEST(OdtRead, RepeatedTableCellsShowAsOftenAsLibreOfficeShowsThem) {
    struct Case {
        const char* what;
        std::string body;
        std::vector<const char*> lines;
    };
    // Traces: in the grouped case 1 + 2 = 3 declared columns cap the cell written for five at 3.
    // With a covered cell, three columns hold a, the covered cell and b, so b written for 3 shows
    // once. With 1025 columns, the 1024 cells without a paragraph give nothing, 1024 cells with an
    // empty paragraph give a single empty line, and the row of 1025 such cells repeated 1,048,000
    // times gives one more, so four lines in all. The counts -2, 0 and "2x" each count as 1.
    const Case cases[] = {
        {"a cell for three columns", table(4, row(cell("a1") + cell("a2 - 3 times", 3))),
         {"a1", "a2 - 3 times", "a2 - 3 times", "a2 - 3 times"}},
        {"repeats within a row and across rows", table(3, row(cell("a") + cell("b", 2)) + row(cell("y", 2) + cell("z"))),
         {"a", "b", "b", "y", "y", "z"}},
        {"no more than the columns declared", table(2, row(cell("a", 3))), {"a", "a"}},
        {"columns declared in groups",
         "<table:table><table:table-columns><table:table-column/><table:table-column-group><table:table-column "
         "table:number-columns-repeated=\"2\"/></table:table-column-group></table:table-columns>" +
             row(cell("c", 5)) + "</table:table>",
         {"c", "c", "c"}},
        {"a row repeated is shown once", table(2, row(cell("r") + cell("s"), 2)), {"r", "s"}},
        {"no columns declared: the cell once", table(0, row(cell("a", 3))), {"a"}},
        {"a covered cell takes its column", table(3, row(cell("a") + "<table:covered-table-cell/>" + cell("b", 3))),
         {"a", "b"}},
        {"a cell of several paragraphs",
         table(2, row("<table:table-cell table:number-columns-repeated=\"2\"><text:p>x</text:p><text:p/>"
                      "<text:p>y</text:p></table:table-cell>")),
         {"x", "", "y", "x", "", "y"}},
        {"a nested table's repeats repeat with its cell",
         table(2, row("<table:table-cell table:number-columns-repeated=\"2\">" + table(2, row(cell("n", 2))) +
                      "</table:table-cell>")),
         {"n", "n", "n", "n"}},
        {"empty repeats cost nothing",
         table(1025, row(cell("x") + cell("-", 1024)) + row(cell("<text:s/>") + cell("", 1024)) +
                         row(cell("", 1025), 1048000)),
         {"x", " ", "", ""}},
        {"bad counts are one", table(3, row(cell("a", -2) + cell("b", 0)) + row(
             "<table:table-cell table:number-columns-repeated=\"2x\"><text:p>c</text:p></table:table-cell>")),
         {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each table sits between before and after, so the expected lines are the case's lines
        // framed by those two.
        DocumentContent d = read_both_ways("<text:p>before</text:p>" + c.body + "<text:p>after</text:p>");
        std::vector<Text> want = {U"before"};
        for (const char* l : c.lines) want.push_back(T(l));
        want.push_back(U"after");
        EXPECT_EQ(d.lines, want);
        // Each copy of a repeated cell gets its own span list.
        EXPECT_EQ(d.fmt_lines.size(), d.lines.size());
    }
    // Formatting comes with every copy; the break the table starts with does not.
    const std::string styles = style("B", "bold") +
                               "<style:style style:name=\"PA\" style:family=\"paragraph\"><style:paragraph-properties "
                               "fo:break-after=\"page\"/></style:style>";
    DocumentContent d = read_both_ways(
        "<text:p text:style-name=\"PA\">a</text:p>" +
            table(2, row("<table:table-cell table:number-columns-repeated=\"2\"><text:p>x<text:span "
                         "text:style-name=\"B\">b</text:span></text:p></table:table-cell>")),
        styles);
    EXPECT_EQ(d.lines, texts({"a", "xb", "xb"}));
    EXPECT_EQ(d.fmt_lines, (std::vector<SpanList>{{}, {{1, 2, FMT_BOLD}}, {{1, 2, FMT_BOLD}}}));
    EXPECT_EQ(d.pagebreak_lines, (std::set<int>{1}));
}

TEST(OdtRead, RepeatsBeyondTheBudgetAreRefused) {
    const std::string text(1000, 'w');
    // 2^30 declared columns and a 1000-character cell repeated 2^30 times would come to about 1.07
    // × 10^12 characters; both reading paths must refuse with the budget message instead of
    // building that.
    const std::string body = table(1 << 30, row(cell(text, 1 << 30)));
    for (const std::string& content : {content_xml(body), content_styles_last(body, "")}) {
        try {
            read_content(content);
            FAIL();
        } catch (const OdtError& e) {
            EXPECT_NE(std::string(e.what()).find("too many repeated table cells"), std::string::npos) << e.what();
        }
    }
}

// A break set on a table's style breaks the page before or after the table's
// text, as LibreOffice shows it (its page count of the same packages).
TEST(OdtRead, TablesBreakThePageWhereTheirStyleSays) {
    // A table-family style with a width, the given table properties and, when master is given, a
    // master-page name.
    auto table_style = [](const char* name, const std::string& props, const char* master = nullptr) {
        std::string m = master ? std::string(" style:master-page-name=\"") + master + "\"" : "";
        return std::string("<style:style style:name=\"") + name + "\" style:family=\"table\"" + m +
               "><style:table-properties style:width=\"10cm\" " + props + "/></style:style>";
    };
    // Table properties in two elements: the later break decides.
    const std::string page = "fo:break-before=\"page\"", no_break = "fo:break-before=\"auto\"";
    const std::string apart =
        given_twice("TPA", "table", "table", page, no_break) + given_twice("TAP", "table", "table", no_break, page);
    const std::string styles = table_style("TB", "fo:break-before=\"page\"") +
                               table_style("TA", "fo:break-after=\"page\"") + table_style("TN", "") +
                               table_style("TM", "", "Other") + table_style("TNope", "", "Nope") + apart + PAGE;
    // One row holding a cell with text and an empty cell, which gives no line, so each such table
    // adds one line.
    const std::string one = row(cell("cell") + cell("-"));
    const std::string inner = table(1, row(cell("in")), "TB");
    struct Case {
        const char* what;
        std::string body;
        std::set<int> breaks;
    };
    const Case cases[] = {
        {"break before", "<text:p>p</text:p>" + table(2, one, "TB") + "<text:p>q</text:p>", {1}},
        {"break after", "<text:p>p</text:p>" + table(2, one, "TA") + "<text:p>q</text:p>", {2}},
        {"both, one after another", table(2, one, "TA") + table(2, one, "TB") + "<text:p>q</text:p>", {1}},
        {"a table that opens the document", table(2, one, "TB"), {0}},
        {"a master page of its own", "<text:p>p</text:p>" + table(2, one, "TM"), {1}},
        {"a master page the package does not have", "<text:p>p</text:p>" + table(2, one, "TNope"), {}},
        {"break before, then none", "<text:p>p</text:p>" + table(2, one, "TPA"), {}},
        {"no break, then one before", "<text:p>p</text:p>" + table(2, one, "TAP"), {1}},
        {"no break", "<text:p>p</text:p>" + table(2, one, "TN") + "<text:p>q</text:p>", {}},
        {"a table in a cell does not break the page",
         "<text:p>p</text:p>" + table(1, row("<table:table-cell>" + inner + "</table:table-cell>")), {}},
        {"an empty paragraph's break before an index",
         "<text:p>p</text:p><text:p text:style-name=\"PB\"/><text:table-of-content><text:table-of-content-source/>"
         "<text:index-body><text:p>Entry</text:p></text:index-body></text:table-of-content><text:p>q</text:p>",
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both reading paths must give these breaks.
        EXPECT_EQ(read_both_ways(c.body, styles).pagebreak_lines, c.breaks);
    }
}

// LibreOffice hides these; a save writes them as plain text, which shows.
TEST(OdtRead, HiddenTextIsNamedAmongWhatASaveCannotKeep) {
    const std::string hides = "text:display=\"none\"", shows = "text:display=\"true\"";
    // All of these are automatic styles. H hides its paragraph, HC and Shown have H as parent, HT
    // hides a span, and C and CT set display to condition; NT, TN, NO and NTT give their text
    // properties in two elements.
    const std::string styles =
        "<style:style style:name=\"H\" style:family=\"paragraph\"><style:text-properties text:display=\"none\"/>"
        "</style:style><style:style style:name=\"HC\" style:family=\"paragraph\" style:parent-style-name=\"H\"/>"
        "<style:style style:name=\"Shown\" style:family=\"paragraph\" style:parent-style-name=\"H\">"
        "<style:text-properties text:display=\"true\"/></style:style>"
        "<style:style style:name=\"HT\" style:family=\"text\"><style:text-properties text:display=\"none\"/>"
        "</style:style><style:style style:name=\"C\" style:family=\"paragraph\"><style:text-properties "
        "text:display=\"condition\" text:condition=\"ooow:1\"/></style:style><style:style style:name=\"CT\" "
        "style:family=\"text\"><style:text-properties text:display=\"condition\"/></style:style>" +
        // Text properties in two elements: the later display decides.
        given_twice("NT", "paragraph", "text", hides, shows) + given_twice("TN", "paragraph", "text", shows, hides) +
        given_twice("NO", "paragraph", "text", hides, "fo:font-size=\"12pt\"") +
        given_twice("NTT", "text", "text", hides, shows);
    struct Case {
        const char* what;
        std::string body;
        bool hidden;
    };
    const Case cases[] = {
        {"a paragraph whose style hides it", "<text:p text:style-name=\"H\">secret</text:p>", true},
        // LibreOffice gives an automatic style no automatic parent.
        {"one whose automatic parent hides it", "<text:p text:style-name=\"HC\">seen</text:p>", false},
        {"one whose style shows it again", "<text:p text:style-name=\"Shown\">seen</text:p>", false},
        {"an empty hidden paragraph hides nothing", "<text:p text:style-name=\"H\"> </text:p>", false},
        {"a hidden span", "<text:p>a <text:span text:style-name=\"HT\">secret</text:span> b</text:p>", true},
        // A style's "condition" is no hiding in LibreOffice, and no showing.
        {"a style shown on a condition", "<text:p text:style-name=\"C\">seen <text:span text:style-name=\"CT\">too"
         "</text:span></text:p>", false},
        {"hidden, then shown", "<text:p text:style-name=\"NT\">seen</text:p>", false},
        {"shown, then hidden", "<text:p text:style-name=\"TN\">secret</text:p>", true},
        {"hidden, then another property", "<text:p text:style-name=\"NO\">secret</text:p>", true},
        {"a span hidden, then shown", "<text:p>a <text:span text:style-name=\"NTT\">seen</text:span></text:p>", false},
        {"a hidden section",
         "<text:section text:name=\"S\" text:display=\"none\"><text:list><text:list-item><text:p>secret</text:p>"
         "</text:list-item></text:list></text:section>",
         true},
        {"a conditional section",
         "<text:section text:name=\"S\" text:display=\"condition\" text:condition=\"ooow:1\"><text:p>maybe</text:p>"
         "</text:section>",
         true},
        {"a condition alone", "<text:section text:name=\"S\" text:condition=\"ooow:x\"><text:p>maybe</text:p></text:section>",
         true},
        {"a visible section", "<text:section text:name=\"S\"><text:p>seen</text:p></text:section><text:p>x</text:p>",
         false},
        {"a hidden-paragraph field", "<text:p>gone<text:hidden-paragraph text:condition=\"ooow:1\"/></text:p>", true},
        {"a hidden-text field",
         "<text:p>a <text:hidden-text text:condition=\"ooow:1\" text:string-value=\"secret\">secret</text:hidden-text>"
         "</text:p>",
         true},
        {"in a table cell", table(1, row("<table:table-cell><text:p text:style-name=\"H\">x</text:p></table:table-cell>")),
         true},
        {"after the hidden section", "<text:section text:display=\"none\"><text:p/></text:section><text:p>seen</text:p>",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the LOST_HIDDEN bit is checked. A hidden paragraph holding just a space, and an
        // empty paragraph in a hidden section, lose nothing, since there is no text to hide; a
        // section with a condition counts as hidden whether or not it also sets display.
        EXPECT_EQ((read_both_ways(c.body, styles).lost_content & LOST_HIDDEN) != 0, c.hidden);
    }
    // LibreOffice hides nothing for the default paragraph style.
    const std::string hiding_default = styles_xml(
        "<style:default-style style:family=\"paragraph\"><style:text-properties text:display=\"none\"/>"
        "</style:default-style>" + paragraph_style("Orphan", ""));
    // Here the whole mask must be 0, not only the hidden bit.
    EXPECT_EQ(read_content(content_xml("<text:p>seen</text:p><text:p text:style-name=\"Orphan\">seen</text:p>"),
                           &hiding_default).lost_content, 0u);
    // What goes is the hiding: the text itself stays, and shows.
    EXPECT_EQ(lost_content_names(LOST_HIDDEN | LOST_IMAGES), (std::vector<std::string>{"hiding of text", "images"}));
}

// A save keeps the page style the text starts with (its first paragraph or
// table names it again); a later one that changes the page style becomes a
// plain page break, so it is named. LibreOffice ignores page styles inside
// tables, and a document whose start names none starts with "Standard".
TEST(OdtRead, PageStylesAfterTheStartAreNamedAmongWhatASaveCannotKeep) {
    // PA and PA2 both name master page A, PB names B, PStd names Standard, PNone an empty name and
    // PNope Nope; TA and TB are table styles naming A and B. MASTER_PAGES defines A and B but
    // neither Standard nor Nope.
    std::string styles;
    for (const auto& [name, page] : {std::pair{"PA", "A"}, {"PA2", "A"}, {"PB", "B"}, {"PStd", "Standard"}, {"PNone", ""},
                                     {"PNope", "Nope"}})
        styles += style_naming_page(name, "paragraph", page);
    styles += style_naming_page("TA", "table", "A") + style_naming_page("TB", "table", "B");
    auto para = [](const std::string& style) { return "<text:p text:style-name=\"" + style + "\">x</text:p>"; };
    struct Case {
        const char* what;
        std::string body;
        bool lost;
    };
    // A start that names no page style, or names Nope, which the package lacks, starts with
    // Standard, so a later PStd keeps the page style while a later PB changes it. A later empty or
    // unknown name changes nothing. In a list the first paragraph still opens the text; a
    // paragraph in a page-anchored frame does not, so PA opens the text after it.
    const Case cases[] = {
        {"the start's page style again, by another style", para("PA") + para("PA2"), false},
        {"the default page style when the start names none", "<text:p>x</text:p>" + para("PStd"), false},
        {"another page style", para("PA") + para("PB"), true},
        {"a page style when the start names none", "<text:p>x</text:p>" + para("PB"), true},
        {"a page style of the start named empty", para("PA") + para("PNone"), false},
        {"a page style the package does not have", para("PA") + para("PNope"), false},
        {"the start names one the package does not have", para("PNope") + para("PStd"), false},
        {"a table opens with it", table(1, row(cell("c")), "TA") + para("PA"), false},
        {"a table names another", para("PA") + table(1, row(cell("c")), "TB"), true},
        {"in a list, the first paragraph opens",
         "<text:list><text:list-item>" + para("PB") + "</text:list-item></text:list>" + para("PB"), false},
        {"inside a table it changes nothing",
         para("PA") + table(1, row("<table:table-cell>" + para("PB") + "</table:table-cell>")), false},
        {"a paragraph in a frame does not open the text",
         "<draw:frame text:anchor-type=\"page\"><draw:text-box>" + para("PB") + "</draw:text-box></draw:frame>" +
             para("PA") + para("PA2"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the LOST_PAGE_STYLES bit is checked.
        EXPECT_EQ((read_both_ways(c.body, styles).lost_content & LOST_PAGE_STYLES) != 0, c.lost);
    }
    EXPECT_EQ(lost_content_names(LOST_PAGE_STYLES), std::vector<std::string>{"page styles"});
}
