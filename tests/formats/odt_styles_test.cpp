#include "odt_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace odt_test;
using BI = std::pair<bool, bool>;

// The styles of a content.xml with these automatic and common styles, and of
// a styles.xml with these common ones and master pages when given.
CollectedStyles collected(const std::string& auto_styles, const std::string& common = "",
                          const std::string* styles_common = nullptr, const std::string& master_pages = "") {
    auto content = xml_parse("<office:document-content" + NS_DECLS + "><office:automatic-styles>" + auto_styles +
                             "</office:automatic-styles><office:styles>" + common +
                             "</office:styles></office:document-content>");
    std::unique_ptr<XmlElement> styles;
    if (styles_common) styles = xml_parse(styles_xml(*styles_common, master_pages));
    return collect_package_styles(*content, styles.get());
}

TextStyleMap common_text_styles(const std::string& common) { return collected("", common).text; }

// A character style that gives its text properties in two elements.
std::string twice(const std::string& name, const std::string& first, const std::string& second) {
    return given_twice(name, "text", "text", first, second);
}

struct StyleCase {
    const char* what;
    std::string styles;  // common character styles
    const char* name;
    BI expected;
};

TEST(OdtStyles, ResolutionWithParents) {
    const StyleCase cases[] = {
        {"bold keyword", style("S", "bold"), "S", {true, false}},
        {"oblique", style("S", "", "oblique"), "S", {false, true}},
        {"700 alone is bold", style("S", "700"), "S", {true, false}},
        {"700 under bold parent", style("P", "bold") + style("S", "700", "", "P"), "S", {true, false}},
        {"400 under bold parent", style("P", "bold") + style("S", "400", "", "P"), "S", {false, false}},
        {"500 under bold parent", style("P", "bold") + style("S", "500", "", "P"), "S", {false, false}},
        {"unreadable weight under bold parent", style("P", "bold") + style("S", "700.0", "", "P"), "S", {true, false}},
        {"Bold capital never sets", style("S", "Bold"), "S", {false, false}},
        {"per-property inheritance", style("P", "bold", "italic") + style("S", "", "normal", "P"), "S", {true, false}},
        {"no properties inherits both", style("P", "bold", "italic") + style("S", "", "", "P"), "S", {true, true}},
        {"parent written after its child", style("S", "", "", "P") + style("P", "bold"), "S", {true, false}},
        {"undefined parent", style("S", "", "italic", "Nowhere"), "S", {false, true}},
        // LibreOffice refuses the parent that would close a loop, in the order written.
        {"loop: the first keeps its parent", style("A", "bold", "", "B") + style("B", "", "italic", "A"), "A",
         {true, true}},
        {"loop: the last loses its parent", style("A", "bold", "", "B") + style("B", "", "italic", "A"), "B",
         {false, true}},
        {"self parent", style("A", "", "", "A"), "A", {false, false}},
        {"a name given twice: the last", style("S", "bold") + style("S", "", "italic"), "S", {false, true}},
        // Text properties given in two elements: the later value LibreOffice
        // reads replaces the earlier one.
        {"bold, then normal", twice("S", "fo:font-weight=\"bold\"", "fo:font-weight=\"normal\""), "S", {false, false}},
        {"normal, then bold", twice("S", "fo:font-weight=\"normal\"", "fo:font-weight=\"bold\""), "S", {true, false}},
        {"bold, then an empty weight", twice("S", "fo:font-weight=\"bold\"", "fo:font-weight=\"\""), "S", {false, false}},
        {"bold, then a weight not read", twice("S", "fo:font-weight=\"bold\"", "fo:font-weight=\"bolder\""), "S",
         {true, false}},
        {"italic, then normal", twice("S", "fo:font-style=\"italic\"", "fo:font-style=\"normal\""), "S", {false, false}},
        {"bold, then italic", twice("S", "fo:font-weight=\"bold\"", "fo:font-style=\"italic\""), "S", {true, true}},
        {"bold italic, then normal weight",
         twice("S", "fo:font-weight=\"bold\" fo:font-style=\"italic\"", "fo:font-weight=\"normal\""), "S",
         {false, true}},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.what);
        TextStyleMap m = common_text_styles(c.styles);
        ASSERT_TRUE(m.count(c.name));
        EXPECT_EQ(m.at(c.name), c.expected);
    }
}

TEST(OdtStyles, RecordsWhichPropertiesAStyleSets) {
    TextStyleMap m = collected(style("Child", "", "", "I") + style("N", "normal") + style("Odd", "bolder", "Italic") +
                                   style("Named", "", "", "Common"),
                               style("I", "", "italic"), nullptr)
                         .text;
    const std::string common = style("Common", "bold");
    TextStyleMap with_styles = collected(style("Named", "", "", "Common"), "", &common).text;
    auto sets = [&](const TextStyleMap& map, const char* name) {
        return std::pair{map.at(name).sets_bold, map.at(name).sets_italic};
    };
    EXPECT_EQ(sets(m, "I"), std::pair(false, true));
    EXPECT_EQ(sets(m, "Child"), std::pair(false, true));
    EXPECT_EQ(sets(m, "N"), std::pair(true, false));
    EXPECT_EQ(sets(m, "Odd"), std::pair(false, false));  // values that decide nothing
    EXPECT_EQ(sets(m, "Named"), std::pair(false, false));  // its parent is in no document read
    EXPECT_EQ(sets(with_styles, "Named"), std::pair(true, false));
}

// Automatic styles of content.xml come before common styles of the same
// name, wherever those are; an automatic style's parent is a common style,
// never another automatic one; common styles of styles.xml win over those
// of content.xml.
TEST(OdtStyles, AutomaticBeforeCommonAndCommonParentsOnly) {
    const std::string styles_common = style("S", "", "italic") + style("Parent", "bold") + style("Both", "bold");
    CollectedStyles c = collected(style("S", "bold") + style("Parent", "", "italic") + style("Child", "", "", "Parent") +
                                      style("AutoOnly", "bold") + style("Orphan", "", "", "AutoOnly"),
                                  style("Both", "", "italic"), &styles_common);
    EXPECT_EQ(c.text.at("S"), BI(true, false));
    EXPECT_EQ(c.text.at("Child"), BI(true, false));
    EXPECT_EQ(c.text.at("Orphan"), BI(false, false));
    EXPECT_EQ(c.text.at("Both"), BI(true, false));
}

// A paragraph style and a character style of one name each stand for their
// own family only; a table style, or a style of no family, for none of the
// others.
TEST(OdtStyles, FamiliesAreNameSpacesOfTheirOwn) {
    const std::string bold = "<style:text-properties fo:font-weight=\"bold\"/>";
    CollectedStyles c = collected(
        paragraph_style("Note", bold + "<style:paragraph-properties fo:break-before=\"page\"/>") +
        style("Note", "", "italic") +
        "<style:style style:name=\"Wide\" style:family=\"table\"><style:table-properties fo:break-before=\"page\"/>"
        "</style:style>" +
        "<style:style style:name=\"None\">" + bold + "</style:style>" + paragraph_style("Kid", "", "Note"),
        paragraph_style("Note", "", "Wide"));
    EXPECT_EQ(c.paragraphs.at("Note"), BI(true, false));
    EXPECT_EQ(c.text.at("Note"), BI(false, true));
    EXPECT_TRUE(c.pages.at("Note").break_before);
    EXPECT_FALSE(c.pages.at("Kid").break_before);  // its parent is the common Note, which breaks nothing
    EXPECT_EQ(c.paragraphs.at("Kid"), BI(false, false));
    EXPECT_FALSE(c.text.count("Wide") || c.paragraphs.count("Wide") || c.pages.count("Wide"));
    EXPECT_TRUE(c.tables.at("Wide").break_before);
    EXPECT_FALSE(c.tables.count("Note"));
    for (const TextStyleMap* map : {&c.text, &c.paragraphs}) EXPECT_FALSE(map->count("None"));
}

// The default paragraph style of styles.xml replaces one of content.xml, as
// its common styles do, and lies under paragraph styles only: a character
// style that sets nothing still lets the paragraph decide.
TEST(OdtStyles, TheDefaultStyleLiesUnderParagraphStylesOnly) {
    auto defaults = [](const std::string& family, const std::string& props) {
        return "<style:default-style style:family=\"" + family + "\"><style:text-properties " + props +
               "/></style:default-style>";
    };
    const std::string styles_common = defaults("paragraph", "fo:font-weight=\"bold\"") +
                                      defaults("text", "fo:font-style=\"italic\"") + paragraph_style("Plain", "");
    CollectedStyles c = collected(style("Span", "", "", "Gone"), defaults("paragraph", "fo:font-style=\"italic\""),
                                  &styles_common);
    EXPECT_EQ(c.paragraph("Plain"), BI(true, false));
    EXPECT_EQ(c.paragraph(""), BI(true, false));
    EXPECT_FALSE(c.text.at("Span").sets_bold || c.text.at("Span").sets_italic);
}

TEST(OdtStyles, NamelessStylesAndEmptyRoots) {
    CollectedStyles c = collected("<style:style style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/>"
                                  "</style:style>");
    EXPECT_TRUE(c.text.empty());
    auto bare = xml_parse("<r/>");
    CollectedStyles none = collect_package_styles(*bare, nullptr);
    EXPECT_TRUE(none.text.empty() && none.tables.empty());
    // "Standard" is always there, for the paragraphs that name no style.
    EXPECT_EQ(none.paragraphs.size(), 1u);
    EXPECT_EQ(none.paragraph(""), StyleFormat());
    EXPECT_EQ(none.paragraph_page("Nowhere"), PageStyle());
}

// Compared with LibreOffice's page count of small packages: breaks and master
// pages are inherited from parent styles, and a value a style gives itself
// ("auto", "column", an empty master page) replaces its parent's. A style
// holds one break, before or after: the last break attribute it gives that
// LibreOffice knows decides, and replaces the parent's break before and after,
// also across paragraph properties given in several elements. A master page
// the package does not have (nor LibreOffice of its own) is passed over, and
// so is one the default style names.
TEST(OdtStyles, PageStylesInheritLikeFormatting) {
    // `props`: the attributes of one paragraph-properties element, or of
    // several, apart by "|".
    auto para = [](const std::string& name, const std::string& parent, const std::string& props,
                   const std::string& master = "-") {
        std::string s = "<style:style style:name=\"" + name + "\" style:family=\"paragraph\"";
        if (!parent.empty()) s += " style:parent-style-name=\"" + parent + "\"";
        if (master != "-") s += " style:master-page-name=\"" + master + "\"";
        s += ">";
        for (size_t at = 0; at < props.size();) {
            const size_t end = std::min(props.find('|', at), props.size());
            s += "<style:paragraph-properties " + props.substr(at, end - at) + "/>";
            at = end + 1;
        }
        return s + "</style:style>";
    };
    const std::string styles_common =
        "<style:default-style style:family=\"paragraph\" style:master-page-name=\"Other\"/>" +
        para("Shared", "", "fo:break-after=\"page\"");
    CollectedStyles c = collected(
        para("Child", "Page", "") + para("NotHere", "Page", "fo:break-before=\"auto\"") +
            para("AfterChild", "After", "") + para("AfterAuto", "After", "fo:break-after=\"auto\"") +
            para("MasterChild", "Master", "") + para("MasterEmpty", "Master", "", "") + para("FromStyles", "Shared", "") +
            para("Both", "Page", "fo:break-after=\"page\"", "Other") +
            para("BeforeUnderAfter", "After", "fo:break-before=\"page\"") +
            para("AutoUnderAfter", "After", "fo:break-before=\"auto\"") +
            para("ColumnUnderAfter", "After", "fo:break-before=\"column\"") +
            para("UnknownUnderAfter", "After", "fo:break-before=\"PAGE\" fo:break-after=\"bogus\""),
        para("Page", "", "fo:break-before=\"page\"") + para("Column", "", "fo:break-before=\"column\"") +
            para("After", "", "fo:break-after=\"page\"") + para("Master", "", "", "Other") +
            para("PageThenAuto", "", "fo:break-before=\"page\" fo:break-after=\"auto\"") +
            para("AutoThenPage", "", "fo:break-after=\"auto\" fo:break-before=\"page\"") +
            para("PageThenPage", "", "fo:break-before=\"page\" fo:break-after=\"page\"") +
            para("PageThenUnknown", "", "fo:break-before=\"page\" fo:break-after=\"bogus\"") +
            para("EvenPage", "", "fo:break-before=\"even-page\"") + para("OddPage", "", "fo:break-after=\"odd-page\"") +
            para("PageThenAutoApart", "", "fo:break-before=\"page\"|fo:break-before=\"auto\"") +
            para("AutoThenPageApart", "", "fo:break-before=\"auto\"|fo:break-before=\"page\"") +
            para("AfterThenBeforeApart", "", "fo:break-after=\"page\"|fo:break-before=\"page\"") +
            para("BeforeThenAfterAutoApart", "", "fo:break-before=\"page\"|fo:break-after=\"auto\"") +
            para("BeforeThenNoBreak", "", "fo:break-before=\"page\"|fo:margin-top=\"1mm\"") +
            para("AfterThenUnknownApart", "", "fo:break-after=\"page\"|fo:break-before=\"bogus\"") +
            para("NoSuchPage", "", "", "Nope") + para("NoSuchPageUnderMaster", "Master", "", "Nope") +
            para("CaseMatters", "", "", "other") + para("ByDisplayName", "", "", "Other page") +
            para("LibreOfficesOwn", "", "", "Landscape") + para("NoneUnderTheDefault", "", ""),
        &styles_common, master_page("Other", "Other page"));
    struct Case {
        const char* name;
        PageStyle expected;
    };
    const PageStyle before{true, false, ""}, after{false, true, ""};
    const Case cases[] = {
        {"Page", before},
        {"Column", {}},
        {"Child", before},
        {"NotHere", {}},
        {"After", after},
        {"AfterChild", after},
        {"AfterAuto", {}},
        {"Master", {false, false, "Other"}},
        {"MasterChild", {false, false, "Other"}},
        {"MasterEmpty", {}},
        {"FromStyles", after},
        {"Both", {false, true, "Other"}},
        {"BeforeUnderAfter", before},
        {"AutoUnderAfter", {}},
        {"ColumnUnderAfter", {}},
        {"UnknownUnderAfter", after},
        {"PageThenAuto", {}},
        {"AutoThenPage", before},
        {"PageThenPage", after},
        {"PageThenUnknown", before},
        {"EvenPage", before},
        {"OddPage", after},
        {"PageThenAutoApart", {}},
        {"AutoThenPageApart", before},
        {"AfterThenBeforeApart", before},
        {"BeforeThenAfterAutoApart", {}},
        {"BeforeThenNoBreak", before},
        {"AfterThenUnknownApart", after},
        {"NoSuchPage", {}},
        {"NoSuchPageUnderMaster", {false, false, "Other"}},
        {"CaseMatters", {}},
        {"ByDisplayName", {false, false, "Other page"}},
        {"LibreOfficesOwn", {false, false, "Landscape"}},
        {"NoneUnderTheDefault", {}},
    };
    for (const Case& c2 : cases) {
        SCOPED_TRACE(c2.name);
        ASSERT_TRUE(c.pages.count(c2.name));
        EXPECT_EQ(c.pages.at(c2.name), c2.expected);
    }
    EXPECT_FALSE(collected(para("FromStyles", "Shared", "")).pages.at("FromStyles").break_after);
    EXPECT_EQ(c.paragraph_page(""), PageStyle());
    // Without styles.xml a package has only LibreOffice's own page styles.
    const CollectedStyles bare = collected(para("Named", "", "", "Other") + para("Own", "", "", "Standard"));
    EXPECT_EQ(bare.pages.at("Named"), PageStyle());
    EXPECT_EQ(bare.pages.at("Own").master, "Standard");
}

}  // namespace
