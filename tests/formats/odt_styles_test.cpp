#include "odt_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace odt_test;
using BI = std::pair<bool, bool>;

TextStyleMap styles_of(const std::string& auto_styles, const std::string& common = "") {
    auto root = xml_parse("<office:document-styles" + NS_DECLS + "><office:automatic-styles>" + auto_styles +
                          "</office:automatic-styles><office:styles>" + common +
                          "</office:styles></office:document-styles>");
    return collect_all_styles(*root).text;
}

struct StyleCase {
    const char* what;
    std::string styles;
    const char* name;
    BI expected;
};

TEST(OdtStyles, ResolutionWithParents) {
    const StyleCase cases[] = {
        {"bold keyword", style("S", "bold"), "S", {true, false}},
        {"oblique", style("S", "", "oblique"), "S", {false, true}},
        {"700 alone is not bold", style("S", "700"), "S", {false, false}},
        {"700 under bold parent", style("P", "bold") + style("S", "700", "", "P"), "S", {true, false}},
        {"400 under bold parent", style("P", "bold") + style("S", "400", "", "P"), "S", {false, false}},
        {"500 under bold parent", style("P", "bold") + style("S", "500", "", "P"), "S", {true, false}},
        {"Bold capital never sets", style("S", "Bold"), "S", {false, false}},
        {"per-property inheritance", style("P", "bold", "italic") + style("S", "", "normal", "P"), "S", {true, false}},
        {"no properties inherits both", style("P", "bold", "italic") + style("S", "", "", "P"), "S", {true, true}},
        {"undefined parent", style("S", "", "italic", "Nowhere"), "S", {false, true}},
        {"cycle", style("A", "bold", "", "B") + style("B", "", "", "A"), "B", {true, false}},
        {"self parent", style("A", "", "", "A"), "A", {false, false}},
        {"later container wins",
         style("S", "bold"), "S", {false, true}},  // common styles below redefine S
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string common = std::string(c.what) == "later container wins" ? style("S", "", "italic") : "";
        TextStyleMap m = styles_of(c.styles, common);
        ASSERT_TRUE(m.count(c.name));
        EXPECT_EQ(m.at(c.name), c.expected);
    }
}

TEST(OdtStyles, RecordsWhichPropertiesAStyleSets) {
    TextStyleMap m = styles_of(style("I", "", "italic") + style("Child", "", "", "I") + style("N", "normal") +
                               style("Odd", "700", "Italic") + style("Named", "", "", "Common"),
                               style("Common", "bold"));
    auto sets = [&](const char* name) { return std::pair{m.at(name).sets_bold, m.at(name).sets_italic}; };
    EXPECT_EQ(sets("I"), std::pair(false, true));
    EXPECT_EQ(sets("Child"), std::pair(false, true));
    EXPECT_EQ(sets("N"), std::pair(true, false));
    EXPECT_EQ(sets("Odd"), std::pair(false, false));  // values that decide nothing
    EXPECT_EQ(sets("Named"), std::pair(true, false));

    // A parent found only in the other document (styles.xml for content.xml).
    auto content = xml_parse("<office:document-content" + NS_DECLS + "><office:automatic-styles>" +
                             style("T1", "", "italic", "Strong") + "</office:automatic-styles></office:document-content>");
    auto styles = xml_parse("<office:document-styles" + NS_DECLS + "><office:styles>" + style("Strong", "bold") +
                            "</office:styles></office:document-styles>");
    EXPECT_EQ(collect_all_styles(*content).text.at("T1"), BI(false, true));
    EXPECT_EQ(collect_all_styles(*content, styles.get()).text.at("T1"), BI(true, true));
}

std::string chain_name(int i) {
    std::string s = std::to_string(i);
    s.insert(s.begin(), 'S');
    return s;
}

TEST(OdtStyles, DepthLimitDependsOnTableOrder) {
    // S0 -> S1 -> ... -> S11, only S11 bold.
    std::string chain, reversed;
    for (int i = 0; i <= 11; ++i) {
        std::string s = style(chain_name(i), i == 11 ? "bold" : "", "", i < 11 ? chain_name(i + 1) : "");
        chain += s;
        reversed = s + reversed;
    }
    TextStyleMap m = styles_of(chain);
    for (int i = 0; i <= 10; ++i) EXPECT_FALSE(m.at(chain_name(i)).bold) << i;
    EXPECT_TRUE(m.at("S11").bold);
    TextStyleMap r = styles_of(reversed);
    for (int i = 0; i <= 11; ++i) EXPECT_TRUE(r.at(chain_name(i)).bold) << i;
}

TEST(OdtStyles, NamelessStylesAndEmptyRoots) {
    TextStyleMap m = styles_of("<style:style><style:text-properties fo:font-weight=\"bold\"/></style:style>");
    EXPECT_TRUE(m.empty());
    auto bare = xml_parse("<r/>");
    EXPECT_TRUE(collect_all_styles(*bare).text.empty());
    EXPECT_TRUE(collect_all_styles(*bare).pages.empty());
}

// Compared with LibreOffice's page count of small packages: breaks and master
// pages are inherited from parent styles, and a value a style gives itself
// ("auto", "column", an empty master page) replaces its parent's.
TEST(OdtStyles, PageStylesInheritLikeFormatting) {
    auto para = [](const std::string& name, const std::string& parent, const std::string& props,
                   const std::string& master = "-") {
        std::string s = "<style:style style:name=\"" + name + "\" style:family=\"paragraph\"";
        if (!parent.empty()) s += " style:parent-style-name=\"" + parent + "\"";
        if (master != "-") s += " style:master-page-name=\"" + master + "\"";
        s += ">";
        if (!props.empty()) s += "<style:paragraph-properties " + props + "/>";
        return s + "</style:style>";
    };
    auto styles = xml_parse("<office:document-styles" + NS_DECLS + "><office:styles>" +
                            para("Shared", "", "fo:break-after=\"page\"") + "</office:styles></office:document-styles>");
    auto content = xml_parse(
        "<office:document-content" + NS_DECLS + "><office:automatic-styles>" + style("Page", "", "", "", "page") +
        style("Column", "", "", "", "column") + style("Child", "", "", "Page") +
        para("NotHere", "Page", "fo:break-before=\"auto\"") + para("After", "", "fo:break-after=\"page\"") +
        para("AfterChild", "After", "") + para("AfterAuto", "After", "fo:break-after=\"auto\"") +
        para("Master", "", "", "Other") + para("MasterChild", "Master", "") + para("MasterEmpty", "Master", "", "") +
        para("FromStyles", "Shared", "") + para("Both", "Page", "fo:break-after=\"page\"", "Other") +
        "</office:automatic-styles><office:styles>" + style("Common", "", "", "", "page") +
        "</office:styles></office:document-content>");
    struct Case {
        const char* name;
        PageStyle expected;
    };
    const Case cases[] = {
        {"Page", {true, false, ""}},               {"Column", {}},
        {"Child", {true, false, ""}},              {"NotHere", {}},
        {"After", {false, true, ""}},              {"AfterChild", {false, true, ""}},
        {"AfterAuto", {}},                         {"Master", {false, false, "Other"}},
        {"MasterChild", {false, false, "Other"}},  {"MasterEmpty", {}},
        {"FromStyles", {false, true, ""}},         {"Both", {true, true, "Other"}},
        {"Common", {true, false, ""}},
    };
    PageStyleMap pages = collect_all_styles(*content, styles.get()).pages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pages.count(c.name));
        EXPECT_EQ(pages.at(c.name), c.expected);
    }
    EXPECT_FALSE(collect_all_styles(*content).pages.at("FromStyles").break_after);
}

}  // namespace
