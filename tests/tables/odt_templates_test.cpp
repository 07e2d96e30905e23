/*
 * Checks the XML templates for an ODF package: exact byte and line counts, a printable-ASCII text
 * with a UTF-8 prolog, well-formedness, and the elements and namespace prefixes that an expat
 * parse sees. The parse helper records start-element names in document order and each prefix
 * declaration. The tests compare these with the namespace constants.
 */
#include "tables/odt_templates.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {
// What a namespace-aware parse of a template sees.
struct Parsed {
    // Stays false unless expat accepts the whole text in one final call.
    bool ok = false;
    std::vector<std::string> elements;          // "{uri}local", in document order
    std::map<std::string, std::string> prefixes;  // declared prefix -> uri
    std::string standard_paragraph_text = "?";
};

Parsed parse(std::string_view xml) {
    Parsed out;
    // With '}' as the separator, expat reports a namespaced name as "uri}local"; the start handler
    // adds the leading '{'.
    XML_Parser p = XML_ParserCreateNS("UTF-8", '}');
    XML_SetUserData(p, &out);
    XML_SetStartNamespaceDeclHandler(p, [](void* ud, const XML_Char* prefix, const XML_Char* uri) {
        // A default namespace comes with a null prefix and is stored under the empty key. A later
        // declaration of the same prefix overwrites the earlier URI.
        static_cast<Parsed*>(ud)->prefixes[prefix ? prefix : ""] = uri ? uri : "";
    });
    XML_SetElementHandler(
        p,
        [](void* ud, const XML_Char* name, const XML_Char**) {
            static_cast<Parsed*>(ud)->elements.push_back(std::string("{") + name);
        },
        [](void*, const XML_Char*) {});
    // isFinal is 1, so an unclosed document fails instead of waiting for more input.
    out.ok = XML_Parse(p, xml.data(), int(xml.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(p);
    return out;
}

// Builds the same "{uri}local" form the parser records, for the expected lists.
std::string el(std::string_view ns, std::string_view local) {
    std::string s = "{";
    s += ns;
    s += "}";
    s += local;
    return s;
}
}  // namespace

TEST(OdtTemplates, ExactShape) {
    struct Case {
        const char* name;
        std::string_view text;
        size_t bytes;
        size_t lines;
    };
    const Case cases[] = {
        {"content", CONTENT_TEMPLATE, 500, 13},
        {"styles", STYLES_TEMPLATE, 506, 12},
        {"manifest", MANIFEST_TEMPLATE, 520, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text.size(), c.bytes) << c.name;
        // Lines are newlines plus one because the text has no trailing newline, as the back() ==
        // '>' check confirms.
        EXPECT_EQ(size_t(std::count(c.text.begin(), c.text.end(), '\n')) + 1, c.lines) << c.name;
        EXPECT_TRUE(c.text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")) << c.name;
        EXPECT_EQ(c.text.back(), '>') << c.name;
        // Only printable ASCII and newline are allowed: no tabs, carriage returns or bytes above
        // 0x7E.
        EXPECT_TRUE(std::all_of(c.text.begin(), c.text.end(),
                                [](char ch) { return ch == '\n' || (ch >= 0x20 && ch < 0x7F); }))
            << c.name;
        EXPECT_TRUE(parse(c.text).ok) << c.name;
    }
}

TEST(OdtTemplates, ContentHoldsOneEmptyStandardParagraph) {
    Parsed p = parse(CONTENT_TEMPLATE);
    ASSERT_TRUE(p.ok);
    const std::vector<std::string> expected = {el(NS_OFFICE, "document-content"), el(NS_OFFICE, "body"),
                                               el(NS_OFFICE, "text"), el(NS_TEXT, "p")};
    // Exactly four elements: the template holds nothing but one empty paragraph inside body and
    // text.
    EXPECT_EQ(p.elements, expected);
    const std::map<std::string, std::string> ns = {
        {"office", std::string(NS_OFFICE)}, {"text", std::string(NS_TEXT)},
        {"style", std::string(NS_STYLE)}, {"fo", std::string(NS_FO)}};
    // The declared prefixes must equal this map exactly, so an extra or missing declaration fails.
    EXPECT_EQ(p.prefixes, ns);
    EXPECT_NE(CONTENT_TEMPLATE.find("<text:p text:style-name=\"Standard\"></text:p>"), std::string_view::npos);
    EXPECT_NE(CONTENT_TEMPLATE.find("office:version=\"1.3\""), std::string_view::npos);
}

TEST(OdtTemplates, StylesDefineStandard) {
    Parsed p = parse(STYLES_TEMPLATE);
    ASSERT_TRUE(p.ok);
    const std::map<std::string, std::string> ns = {
        {"office", std::string(NS_OFFICE)}, {"style", std::string(NS_STYLE)}, {"fo", std::string(NS_FO)}};
    EXPECT_EQ(p.prefixes, ns);
    EXPECT_NE(STYLES_TEMPLATE.find("style:name=\"Standard\" style:family=\"paragraph\""), std::string_view::npos);
    EXPECT_NE(STYLES_TEMPLATE.find("office:version=\"1.3\""), std::string_view::npos);
}

TEST(OdtTemplates, ManifestListsFourEntries) {
    Parsed p = parse(MANIFEST_TEMPLATE);
    ASSERT_TRUE(p.ok);
    // Five elements: the manifest root plus the four file entries.
    EXPECT_EQ(p.elements.size(), 5u);
    size_t at = 0;
    // Each search starts where the previous entry was found, so the four entries must appear in
    // this order.
    for (const char* path : {"\"/\"", "\"content.xml\"", "\"styles.xml\"", "\"meta.xml\""}) {
        at = MANIFEST_TEMPLATE.find(std::string("manifest:full-path=") + path, at);
        EXPECT_NE(at, std::string_view::npos) << path;
    }
    EXPECT_EQ(MANIFEST_TEMPLATE.find("mimetype"), std::string_view::npos);
}

TEST(OdtNamespaces, PrefixesInOrder) {
    const char* prefixes[] = {"office", "text", "style", "fo", "dc", "meta"};
    ASSERT_EQ(ODF_NAMESPACES.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(ODF_NAMESPACES[i].first, prefixes[i]);
    // Index 4 is the dc prefix, checked here for its exact URI.
    EXPECT_EQ(ODF_NAMESPACES[4].second, "http://purl.org/dc/elements/1.1/");
}
