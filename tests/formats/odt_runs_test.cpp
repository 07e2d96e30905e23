#include "odt_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace odt_test;

struct RunCase {
    const char* what;
    std::string para;  // inner XML of a text:p
    bool bold;
    std::vector<Text> lines;
    std::vector<SpanList> spans;
};

TEST(OdtRuns, ParagraphsToLinesAndSpans) {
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
        {"line feed in character data", "a\nb", false, {U"a", U"b"}, {{}, {}}},
        {"unknown names guess", "<text:span text:style-name=\"Strong_Bold\">a</text:span><text:span text:style-name=\"BOLD\">b</text:span>"
         "<text:span text:style-name=\"Emboldened\">c</text:span><text:span text:style-name=\"T9\">d</text:span>"
         "<text:span text:style-name=\"BoldItalic\">e</text:span>",
         false, {U"abcde"}, {{{0, 3, 1}, {4, 5, 3}}}},
        {"mapped plain replaces bold paragraph", "x<text:span text:style-name=\"Plain\">y</text:span>z", true,
         {U"xyz"}, {{{0, 1, 1}, {2, 3, 1}}}},
        {"span attributes", "<text:span fo:font-weight=\"normal\">a</text:span><text:span fo:font-weight=\"700\">b</text:span>"
         "<text:span>c</text:span>",
         true, {U"abc"}, {{{1, 3, 1}}}},
        {"nested spans", "<text:span text:style-name=\"BI\">a<text:span text:style-name=\"Plain\">b</text:span>"
         "<text:span text:style-name=\"x-italic\" fo:font-weight=\"normal\">c</text:span></text:span>",
         false, {U"abc"}, {{{0, 1, 3}, {2, 3, 2}}}},
        {"notes and links are inline", "a<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>n</text:p>"
         "</text:note-body></text:note><text:a>link</text:a>",
         false, {U"a1nlink"}, {{}}},
        {"foreign namespace span", "<x:span xmlns:x=\"urn:x\" text:style-name=\"T1\">a</x:span><x:s xmlns:x=\"urn:x\"/>",
         false, {U"a "}, {{{0, 1, 1}}}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = xml_parse("<text:p" + NS_DECLS + ">" + c.para + "</text:p>");
        auto [lines, spans] = runs_to_lines(paragraph_runs(*root, c.bold, false, &map));
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(spans, c.spans);
    }
}

TEST(OdtRuns, OnlyParagraphsAndHeadingsYieldRuns) {
    auto h = xml_parse("<text:h" + NS_DECLS + ">t</text:h>");
    EXPECT_EQ(paragraph_runs(*h).size(), 1u);
    auto other = xml_parse("<text:list" + NS_DECLS + ">t</text:list>");
    EXPECT_TRUE(paragraph_runs(*other).empty());
    EXPECT_EQ(runs_to_lines({}).first, std::vector<Text>{U""});
}

TEST(OdtRuns, BadOrHugeSpaceCountsFailTheRead) {
    for (const char* c : {"x", "", "1.5", "99999999999999999999", "100001"}) {
        SCOPED_TRACE(c);
        auto p = xml_parse("<text:p" + NS_DECLS + "><text:s text:c=\"" + c + "\"/></text:p>");
        EXPECT_THROW(paragraph_runs(*p), OdtError);
    }
    auto p = xml_parse("<text:p" + NS_DECLS + "><text:s text:c=\"100000\"/><text:s text:c=\"100000\"/></text:p>");
    long long budget = 150000;
    EXPECT_THROW(paragraph_runs(*p, false, false, nullptr, &budget), OdtError);
}

}  // namespace
