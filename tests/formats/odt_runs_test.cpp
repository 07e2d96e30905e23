/*
 * Checks how a text:p or text:h element becomes lines of text and formatting spans. Each case
 * wraps inner XML in a paragraph carrying the fixture's namespace declarations, parses it, passes
 * the tree to paragraph_runs and folds the result through runs_to_lines. The cases cover line
 * breaks, space and tab elements, style lookup through a TextStyleMap, white-space collapsing, and
 * nested notes and frames, whose paragraphs are handed out through a separate vector. Unreadable
 * or oversized space counts must throw OdtError.
 */
#include "odt_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace odt_test;

// One table row: paragraph markup, whether the paragraph itself starts bold, and the expected
// lines with one SpanList per line.
struct RunCase {
    const char* what;
    std::string para;  // inner XML of a text:p
    // Passed as paragraph_runs's second argument; the "mapped plain replaces bold paragraph" row
    // shows a span mapped to plain undoing it for its own text only.
    bool bold;
    // Parallel to spans: each line break adds an entry to both, so "only a line break" expects two
    // empty lines and two empty span lists.
    std::vector<Text> lines;
    // Each span is {start, end, flags} within its line; per the T1 and BI rows, flag 1 marks bold
    // and 3 bold with italic, and touching spans of equal flags come out merged.
    std::vector<SpanList> spans;
};

// Takes the array by reference so N is deduced and every row runs under its own SCOPED_TRACE
// label.
template <size_t N>
void check_runs(const RunCase (&cases)[N], const TextStyleMap& map) {
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        // NS_DECLS is prepended so the text:, fo: and other prefixes in the rows resolve.
        auto root = xml_parse("<text:p" + NS_DECLS + ">" + c.para + "</text:p>");
        auto [lines, spans] = runs_to_lines(paragraph_runs(*root, c.bold, false, &map));
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(spans, c.spans);
    }
}

TEST(OdtRuns, ParagraphsToLinesAndSpans) {
    // Maps a style name to its {bold, italic} pair; names not in the map are guessed from the
    // name, so Strong_Bold, BOLD and Emboldened read as bold, T9 as plain and BoldItalic as both,
    // giving spans {0, 3, 1} and {4, 5, 3} over "abcde".
    TextStyleMap map = {{"T1", {true, false}}, {"Plain", {false, false}}, {"BI", {true, true}}};
    const RunCase cases[] = {
        {"empty", "", false, {U""}, {{}}},
        {"only a line break", "<text:line-break/>", false, {U"", U""}, {{}, {}}},
        {"bold across a line break", "a<text:span text:style-name=\"T1\">bc<text:line-break/>de</text:span>f", false,
         {U"abc", U"def"}, {{{1, 3, 1}}, {{0, 2, 1}}}},
        {"spaces and tabs", "<text:s/>a<text:s text:c=\"3\"/>b<text:tab/>c<text:s text:c=\"0\"/><text:s text:c=\"-2\"/>",
         false, {U" a   b\tc"}, {{}}},
        {"bold spaces join the span", "<text:span text:style-name=\"T1\">a<text:s text:c=\" 2 \"/>b</text:span>", false,
         {U"a  b"}, {{{0, 4, 1}}}},
        {"bold text then bold span merge", "ab<text:span text:style-name=\"T1\">cd</text:span>", true,
         {U"abcd"}, {{{0, 4, 1}}}},
        {"bold then bold-italic touch", "<text:span text:style-name=\"T1\">ab</text:span><text:span text:style-name=\"BI\">c</text:span>",
         false, {U"abc"}, {{{0, 2, 1}, {2, 3, 3}}}},
        {"unknown names guess", "<text:span text:style-name=\"Strong_Bold\">a</text:span><text:span text:style-name=\"BOLD\">b</text:span>"
         "<text:span text:style-name=\"Emboldened\">c</text:span><text:span text:style-name=\"T9\">d</text:span>"
         "<text:span text:style-name=\"BoldItalic\">e</text:span>",
         false, {U"abcde"}, {{{0, 3, 1}, {4, 5, 3}}}},
        {"mapped plain replaces bold paragraph", "x<text:span text:style-name=\"Plain\">y</text:span>z", true,
         {U"xyz"}, {{{0, 1, 1}, {2, 3, 1}}}},
        // LibreOffice reads no weight or posture written on a span itself.
        {"a span's own attributes in a bold paragraph",
         "<text:span fo:font-weight=\"normal\">a</text:span><text:span fo:font-weight=\"600\" fo:font-style=\"italic\">b"
         "</text:span><text:span fo:font-weight=\"\">c</text:span>",
         true, {U"abc"}, {{{0, 3, 1}}}},
        {"a span's own attributes in a plain paragraph",
         "<text:span fo:font-weight=\"bold\">a</text:span><text:span fo:font-style=\"italic\">b</text:span>c", false,
         {U"abc"}, {{}}},
        {"nested spans", "<text:span text:style-name=\"BI\">a<text:span text:style-name=\"Plain\">b</text:span>"
         "<text:span text:style-name=\"x-italic\" fo:font-weight=\"normal\">c</text:span></text:span>",
         false, {U"abc"}, {{{0, 1, 3}, {2, 3, 3}}}},
        {"a note keeps its citation, links are inline",
         "a<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>n</text:p>"
         "</text:note-body></text:note><text:a>link</text:a>",
         false, {U"a1link"}, {{}}},
        {"foreign namespace span", "<x:span xmlns:x=\"urn:x\" text:style-name=\"T1\">a</x:span><x:s xmlns:x=\"urn:x\"/>",
         false, {U"a "}, {{{0, 1, 1}}}},
    };
    check_runs(cases, map);
}

// Each row as LibreOffice showed the paragraph in its text conversion.
TEST(OdtRuns, WhiteSpaceIsCollapsedAsLibreOfficeReadsIt) {
    // These three fragments add no text of their own, yet each still ends a run of spaces, as the
    // anchor rows expect "a  b" with two spaces.
    const std::string ann = "<office:annotation><dc:creator>Ann</dc:creator><dc:date>2018-05-08T11:09:30</dc:date>"
                            "<meta:creator-initials>I</meta:creator-initials><text:p>comment</text:p></office:annotation>";
    const std::string image = "<draw:frame text:anchor-type=\"as-char\"><draw:image xlink:href=\"Pictures/lucy.png\"/>"
                              "<svg:title>lucy.png</svg:title><svg:desc>A description</svg:desc></draw:frame>";
    const std::string box = "<draw:frame text:anchor-type=\"paragraph\"><draw:text-box><text:p>box</text:p>"
                            "</draw:text-box></draw:frame>";
    const RunCase cases[] = {
        {"indented producer", "\n   alpha\n   <text:span>  beta</text:span>\n   gamma\t\t delta  \n", false,
         {U"alpha beta gamma delta "}, {{}}},
        {"across a span", "a <text:span>  b</text:span>", false, {U"a b"}, {{}}},
        {"start goes, one space stays at the end", "  lead and trail  ", false, {U"lead and trail "}, {{}}},
        {"line feed, carriage return and tab in character data", "a\r\nb\tc\nd", false, {U"a b c d"}, {{}}},
        {"empty elements and marks between spaces",
         " <text:span>  </text:span> x <text:bookmark text:name=\"q\"/> y <text:span/> z", false, {U"x y z"}, {{}}},
        {"elements always count", "a<text:tab/> b <text:s/> c <text:line-break/> d", false,
         {U"a\t b   c ", U" d"}, {{}, {}}},
        {"after a tab a run is one space", "u  <text:tab/>  v", false, {U"u \t v"}, {{}}},
        {"spaces from elements at the ends", "<text:s/> y <text:s/>", false, {U"  y  "}, {{}}},
        {"bold span between spaces", "a <text:span text:style-name=\"T1\"> b </text:span> c", false, {U"a b c"},
         {{{2, 4, 1}}}},
        {"comments leave nothing", "Foo" + ann + "bar<office:annotation-end office:name=\"c\"/>baz", false,
         {U"Foobarbaz"}, {{}}},
        {"a comment's anchor ends a run of spaces", "a " + ann + " b", false, {U"a  b"}, {{}}},
        {"a frame's anchor too", "a " + box + " b", false, {U"a  b"}, {{}}},
        {"and a soft page break", "b <text:soft-page-break/> c", false, {U"b  c"}, {{}}},
        {"image titles are not text", "ipsu" + image + "m", false, {U"ipsum"}, {{}}},
        {"ruby keeps its base", "a <text:ruby><text:ruby-base> k </text:ruby-base><text:ruby-text>K</text:ruby-text>"
                                "</text:ruby> b",
         false, {U"a k b"}, {{}}},
        {"note citation between spaces",
         "a <text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>  n  </text:p>"
         "</text:note-body></text:note> b",
         false, {U"a 1 b"}, {{}}},
    };
    // Only the "bold span between spaces" row names a style; there the collapsed leading space
    // falls outside the span, which covers just " b" at 2..4.
    TextStyleMap map = {{"T1", {true, false}}};
    check_runs(cases, map);
}

// A note keeps only its citation in the line, and a frame contributes nothing, not even its
// svg:title; their paragraphs go to the inner list instead.
TEST(OdtRuns, NotesAndDrawingsHandOverTheirParagraphs) {
    auto root = xml_parse(
        "<text:p" + NS_DECLS + ">Some text<text:note text:note-class=\"footnote\"><text:note-citation> 1 </text:note-citation>"
        "<text:note-body><text:p>first</text:p><text:list><text:list-item><text:p>listed</text:p></text:list-item>"
        "</text:list></text:note-body></text:note> and <draw:frame><svg:title>t</svg:title><draw:text-box><text:h>box</text:h>"
        "<table:table><table:table-row><table:table-cell><text:p>cell</text:p></table:table-cell></table:table-row>"
        "</table:table></draw:text-box></draw:frame><text:note><text:note-citation>i</text:note-citation><text:note-body>"
        "<text:p>end</text:p></text:note-body></text:note>.</text:p>");
    std::vector<InnerParagraph> inner;
    // No style map and no budget; the last argument collects the paragraphs found inside notes and
    // text boxes, in document order.
    auto [lines, spans] = runs_to_lines(paragraph_runs(*root, false, false, nullptr, nullptr, &inner));
    EXPECT_EQ(lines, std::vector<Text>{U"Some text 1 and i."});
    std::vector<std::pair<std::string, Text>> got;
    // The prefix for note paragraphs is the trimmed citation plus a space (" 1 " becomes "1 ");
    // text-box paragraphs, including a heading and a table cell, get none.
    for (const InnerParagraph& p : inner) got.emplace_back(p.elem->text, p.prefix);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, Text>>{
                       {"first", U"1 "}, {"listed", U"1 "}, {"box", U""}, {"cell", U""}, {"end", U"i "}}));
}

TEST(OdtRuns, OnlyParagraphsAndHeadingsYieldRuns) {
    auto h = xml_parse("<text:h" + NS_DECLS + ">t</text:h>");
    // A heading yields one run like a paragraph, while any other element such as text:list yields
    // none.
    EXPECT_EQ(paragraph_runs(*h).size(), 1u);
    auto other = xml_parse("<text:list" + NS_DECLS + ">t</text:list>");
    EXPECT_TRUE(paragraph_runs(*other).empty());
    // Even no runs at all produce one empty line, never an empty vector.
    EXPECT_EQ(runs_to_lines({}).first, std::vector<Text>{U""});
}

TEST(OdtRuns, BadOrHugeSpaceCountsFailTheRead) {
    // Non-integers, an overflowing number and anything above 100000 throw, whereas the first test
    // shows "0", "-2" and " 2 " are accepted.
    for (const char* c : {"x", "", "1.5", "99999999999999999999", "100001"}) {
        SCOPED_TRACE(c);
        auto p = xml_parse("<text:p" + NS_DECLS + "><text:s text:c=\"" + c + "\"/></text:p>");
        EXPECT_THROW(paragraph_runs(*p), OdtError);
    }
    auto p = xml_parse("<text:p" + NS_DECLS + "><text:s text:c=\"100000\"/><text:s text:c=\"100000\"/></text:p>");
    // 150000 lies between one element's 100000 and the pair's 200000, so only the sum across
    // elements can exceed the budget.
    long long budget = 150000;
    EXPECT_THROW(paragraph_runs(*p, false, false, nullptr, &budget), OdtError);
}

}  // namespace
