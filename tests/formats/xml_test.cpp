/*
 * Tests the XML parser and serialiser. Elements keep text, tail, ordered attributes and tags
 * written as {uri}local. An end handler sees each finished element and may drop it. Malformed,
 * over-nested, oversized or entity-bomb input raises XmlError. Serialised output must parse back
 * to the same content, with forbidden characters and bytes that are not UTF-8 read back as U+FFFD.
 * The split writer must give exactly what serialising the whole tree gives.
 */
#include "formats/odt.h"
#include "formats/xml.h"

#include <gtest/gtest.h>

namespace {

// The ODF text namespace URI, passed to xml_tag to build qualified names.
const std::string TEXT_NS = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";

TEST(Xml, TreeKeepsTextTailAttributesAndNamespaces) {
    // Attributes keep source order (b before a), and a prefixed one becomes {urn:x}z. Comment,
    // declaration and processing instruction are dropped, entities and CDATA are decoded, and CR
    // LF becomes LF, as the tail "\nend<raw>" shows.
    auto root = xml_parse(
        "<?xml version=\"1.0\"?>\n<!-- c --><r xmlns:t=\"urn:x\" b=\"2\" a=\"1\" t:z=\"3\">  lead<t:e>in</t:e>"
        " tail &amp; more<?pi x?><plain/>\r\nend<![CDATA[<raw>]]></r>\n");
    EXPECT_EQ(root->tag, "r");
    ASSERT_EQ(root->attrs.size(), 3u);
    EXPECT_EQ(root->attrs[0], (std::pair<std::string, std::string>{"b", "2"}));
    EXPECT_EQ(root->attrs[1].first, "a");
    EXPECT_EQ(root->attrs[2].first, "{urn:x}z");
    // text is what precedes the first child, spaces included; what follows a child up to the next
    // sibling is that child's tail.
    EXPECT_EQ(root->text, "  lead");
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0]->tag, "{urn:x}e");
    EXPECT_EQ(xml_local_name(root->children[0]->tag), "e");
    EXPECT_EQ(root->children[0]->text, "in");
    EXPECT_EQ(root->children[0]->tail, " tail & more");  // the processing instruction is dropped
    EXPECT_EQ(root->children[1]->tail, "\nend<raw>");
    EXPECT_EQ(root->get("missing", "dflt"), "dflt");
    EXPECT_EQ(root->find("{urn:x}e"), root->children[0].get());
    EXPECT_EQ(root->find_all("plain").size(), 1u);
}

TEST(Xml, EndHandlerSeesEachElementCompleteAndMayDropIt) {
    std::vector<std::string> seen;
    // The handler gets the complete element and the open ancestors, whose last entry is the
    // parent; returning true drops the element.
    auto root = xml_parse("<r>a<k>keep<x/></k>b<d>gone<x/></d>tail of d<k/>c<d/></r>", XML_MAX_NODES,
                          [&](XmlElement& el, std::span<XmlElement* const> open) {
                              seen.push_back(el.tag + "/" + std::to_string(el.children.size()) + "@" +
                                             std::to_string(open.size()) + open.back()->tag);
                              return el.tag == "d";
                          });
    // Each entry reads tag/child count@depth and parent. Children are reported before their
    // parents, and d counts one child because its x was kept.
    EXPECT_EQ(seen, (std::vector<std::string>{"x/0@2k", "k/1@1r", "x/0@2d", "d/1@1r", "k/0@1r", "d/0@1r"}));
    // A dropped element takes its tail along; the rest stays exactly as parsed.
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->text, "a");
    EXPECT_EQ(root->children[0]->text, "keep");
    EXPECT_EQ(root->children[0]->tail, "b");
    // The text "tail of d" went with d instead of joining b.
    EXPECT_EQ(root->children[1]->tail, "c");
    EXPECT_EQ(xml_serialize(*root), "<r>a<k>keep<x/></k>b<k/>c</r>");

    // What a handler throws ends the parse and reaches the caller; the node
    // budget still counts what was dropped.
    auto fail = [](XmlElement& el, std::span<XmlElement* const>) -> bool {
        if (el.tag == "bad") throw std::runtime_error("handler failed");
        return true;
    };
    // The handler's own exception type reaches the caller unwrapped.
    EXPECT_THROW(xml_parse("<r><ok/><bad/><ok/></r>", XML_MAX_NODES, fail), std::runtime_error);
    // Root plus four children is five nodes, over a budget of 4, though every child is dropped.
    EXPECT_THROW(xml_parse("<r><a/><a/><a/><a/></r>", 4, [](XmlElement&, std::span<XmlElement* const>) { return true; }),
                 XmlError);
}

TEST(Xml, MalformedInputRaisesWithPosition) {
    // An unclosed or mismatched tag, an undefined entity, a duplicate attribute, two roots, an
    // undeclared prefix and a UTF-16 mark before single-byte text: each message must name a line.
    const char* bad[] = {"", "<a>", "<a></b>", "<a>&undefined;</a>", "<a b='1' b='2'/>", "<a/><b/>",
                         "<a xmlns:p='u'><q:x/></a>", "\xff\xfe<a/>"};
    for (const char* doc : bad) {
        SCOPED_TRACE(doc);
        try {
            xml_parse(doc);
            // Reached only if the parse succeeds.
            FAIL();
        } catch (const XmlError& e) {
            EXPECT_NE(std::string(e.what()).find("line"), std::string::npos) << e.what();
        }
    }
}

TEST(Xml, DeclaredEncodingIsHonouredAndTheTreeIsUtf8) {
    // The UTF-8 that every declared encoding must decode to.
    const std::string cafe = "caf\xC3\xA9 \xC2\xBD";
    std::string utf16 = "\xFF\xFE";
    // A zero byte after each ASCII byte makes little-endian UTF-16 after the FF FE mark.
    for (char c : std::string("<r a=\"x\">ok</r>")) utf16 += std::string{c, '\0'};
    struct Case {
        const char* what;
        std::string doc;
        std::string text;
    };
    const Case cases[] = {
        {"latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE9\">caf\xE9 \xBD</r>", cafe},
        {"utf-8 declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?><r a=\"\xC3\xA9\">" + cafe + "</r>", cafe},
        {"no declaration", "<r a=\"\xC3\xA9\">" + cafe + "</r>", cafe},
        {"utf-16 with byte-order mark", utf16, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = xml_parse(c.doc);
        EXPECT_EQ(root->text, c.text);
        // Output carries no encoding declaration, whatever the source declared.
        EXPECT_EQ(xml_serialize(*root).find("encoding"), std::string::npos);
    }
    // Attribute values are converted as well as text.
    EXPECT_EQ(xml_parse(cases[0].doc)->get("a"), "\xC3\xA9");
    // Unknown encodings and bytes that contradict the declaration are refused.
    EXPECT_THROW(xml_parse("<?xml version=\"1.0\" encoding=\"x-unknown\"?><r/>"), XmlError);
    // 0xE9 lies outside ASCII, so it contradicts the declaration.
    EXPECT_THROW(xml_parse("<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r>\xE9</r>"), XmlError);
}

TEST(Xml, EntityExpansionBombIsRefused) {
    // Entity a is ten characters, and e0 to e8 each reference the one before ten times. So e0
    // expands to 100 a's and e8 to 10^10, about ten gigabytes, which the parser must refuse.
    std::string doc = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    std::string prev = "a";
    for (int i = 0; i < 9; ++i) {
        std::string name = std::to_string(i);
        name.insert(name.begin(), 'e');
        doc += std::string("<!ENTITY ") + name + " \"" + std::string(10, ' ');
        for (int k = 0; k < 10; ++k) doc += "&" + prev + ";";
        doc += "\">";
        prev = name;
    }
    doc += std::string("]><r>&") + prev + ";</r>";
    EXPECT_THROW(xml_parse(doc), XmlError);
}

TEST(Xml, NestingDeeperThanTheCapIsRefused) {
    auto nest = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<a>";
        for (int i = 0; i < depth; ++i) s += "</a>";
        return s;
    };
    // Exactly XML_MAX_DEPTH levels still parse; deeper input must fail with the depth message.
    EXPECT_NO_THROW(xml_parse(nest(XML_MAX_DEPTH)));
    try {
        xml_parse(nest(100000));
        FAIL();
    } catch (const XmlError& e) {
        EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos);
    }
}

TEST(Xml, SerialiserUsesRegisteredPrefixesAndSourceHints) {
    // Registered ODF URIs get their standard prefixes, so the source's o: is written as office:.
    register_odf_namespaces();
    auto root = xml_parse("<o:doc xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" xmlns:lo=\"urn:lo\""
                          " xmlns:text=\"urn:not-text\"><lo:x lo:a=\"1\" xml:lang=\"en\"/><text:y/></o:doc>");
    // append returns the new child, on which set is chained.
    root->append(xml_tag(TEXT_NS, "p")).set(xml_tag(TEXT_NS, "style-name"), "S");
    std::string out = xml_serialize(*root);
    EXPECT_EQ(out.find("<?xml"), std::string::npos);
    EXPECT_NE(out.find("<office:doc"), std::string::npos) << out;
    // Unregistered namespaces keep the source's prefix; xml: is written as it stands.
    EXPECT_NE(out.find("<lo:x lo:a=\"1\" xml:lang=\"en\"/>"), std::string::npos) << out;
    EXPECT_NE(out.find("<text:p text:style-name=\"S\"/>"), std::string::npos) << out;
    // "text" is reserved for the text namespace: the other URI gets a prefix of its own.
    EXPECT_EQ(out.find("xmlns:text=\"urn:not-text\""), std::string::npos) << out;
    auto again = xml_parse(out);
    // After reparsing, y keeps its own URI, under whatever prefix the serialiser chose.
    EXPECT_EQ(again->children[1]->tag, "{urn:not-text}y");
    EXPECT_EQ(again->children[2]->tag, xml_tag(TEXT_NS, "p"));
}

// Written in pieces at one place, a document reads exactly as written whole,
// prefixes of unregistered namespaces (taken from the source) included.
TEST(Xml, SplitWriterGivesWhatTheWholeTreeGives) {
    register_odf_namespaces();
    const std::string source =
        "<o:doc xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" xmlns:lo=\"urn:lo\">"
        "<o:body>\n  <o:text>\n    </o:text> after</o:body><lo:x lo:a=\"&lt;\"/></o:doc>";
    auto whole = xml_parse(source);
    const std::string office = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
    const std::string body = xml_tag(office, "body"), text = xml_tag(office, "text");
    // find_path walks child tags in turn: body, then text within it.
    XmlElement* at = whole->find_path({body, text});
    ASSERT_NE(at, nullptr);
    // Only a container for the pieces; it is never serialised.
    XmlElement pieces("holder");
    for (int i = 0; i < 3; ++i) {
        XmlElement& p = pieces.append(xml_tag(TEXT_NS, "p"));
        p.set(xml_tag(TEXT_NS, "style-name"), "S" + std::to_string(i));
        p.text = "a & b";
        p.append(xml_tag(TEXT_NS, "s")).tail = "tail";
    }
    // Copies of the pieces appended to the whole tree give the output the split writer must match.
    for (const auto& p : pieces.children) {
        XmlElement& copy = at->append(p->tag);
        copy.attrs = p->attrs;
        copy.text = p->text;
        copy.append(xml_tag(TEXT_NS, "s")).tail = "tail";
    }
    const std::string expected = xml_serialize(*whole);

    auto split = xml_parse(source);
    XmlElement* place_in = split->find_path({body, text});
    // The empty p marks the split point: head is output before it, tail after it, and it is itself
    // never written.
    XmlElement& place = place_in->append(xml_tag(TEXT_NS, "p"));
    XmlSplitWriter writer(*split, place);
    std::string got = writer.head(), piece;
    for (const auto& p : pieces.children) {
        // Serialises one element into the reused string with the document's prefixes.
        writer.piece(*p, piece);
        got += piece;
    }
    got += writer.tail();
    EXPECT_EQ(got, expected);
    // A piece may only use names the document declares.
    XmlElement stranger("{urn:elsewhere}q");
    EXPECT_THROW(writer.piece(stranger, piece), XmlError);
}

TEST(Xml, SerialisedTextParsesBackIdentically) {
    XmlElement root("r");
    // Every character needing escapes, plus CR, which parsing would otherwise turn with LF into
    // LF.
    root.text = "a < b & c > d \"q\" 'x' \r\n\t";
    root.set("attr", "v\"<&>\n\t\r ");
    XmlElement& c = root.append("c");
    // ]]> may not stand raw in character data, yet must read back.
    c.tail = "]]> tail";
    auto back = xml_parse(xml_serialize(root));
    EXPECT_EQ(back->text, root.text);
    EXPECT_EQ(back->get("attr"), "v\"<&>\n\t\r ");
    EXPECT_EQ(back->children[0]->tail, "]]> tail");
}

TEST(Xml, CharactersXmlForbidsBecomeReplacementCharacters) {
    XmlElement root("r");
    // The explicit length keeps the NUL. Tab stays, each other control byte becomes one U+FFFD,
    // and so does each trailing three-byte sequence.
    root.text = std::string("a\0b\x01\x0b\x1f\tc", 8) + "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD";
    root.set("v", std::string("\x02", 1));
    auto back = xml_parse(xml_serialize(root));
    const std::string R = "\xEF\xBF\xBD";
    EXPECT_EQ(back->text, "a" + R + "b" + R + R + R + "\tc" + R + R + R);
    EXPECT_EQ(back->get("v"), R);
}

// Bytes that are not UTF-8 (a zip member's name in an old code page, say)
// would make what is written no XML at all: each malformed sequence is
// written as one U+FFFD, in text, tails and attributes alike, and what is
// UTF-8 around it stays as it was.
TEST(Xml, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string given, read;
    };
    // Lone bytes, each byte of overlong and surrogate forms, and a cut-off sequence become U+FFFD.
    // Markup between them and valid characters up to four bytes stay.
    const Case cases[] = {
        {"caf\xE9.png", "caf" + R + ".png"},
        {"\xE9\xE9", R + R},
        {"\xE2\x82", R},
        {"\xC0\xAF", R + R},
        {"\xED\xA0\x80", R + R + R},
        {"\xE2\x82\xAC\xFF\xE2\x82\xAC", "\xE2\x82\xAC" + R + "\xE2\x82\xAC"},
        {"\xE9<&\xC3\xA9>\xE9", R + "<&\xC3\xA9>" + R},
        {"\xEF\xBF\xBE\xE9\x01", R + R + R},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.given));
        XmlElement root("r");
        root.text = c.given;
        root.set("v", c.given);
        root.append("c").tail = c.given;
        std::unique_ptr<XmlElement> back;
        // Stops the case when the output is not parseable XML.
        ASSERT_NO_THROW(back = xml_parse(xml_serialize(root)));
        EXPECT_EQ(back->text, c.read);
        EXPECT_EQ(back->get("v"), c.read);
        EXPECT_EQ(back->children.at(0)->tail, c.read);
    }
}

TEST(Xml, InsertAndRemoveChildren) {
    XmlElement root("r");
    root.append("a");
    root.append("c").tail = "gone";
    // b goes in at index 1, between a and c.
    root.insert(1, "b");
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[1]->tag, "b");
    // The child's tail goes with it, so "gone" is not written.
    root.remove(root.children[2].get());
    EXPECT_EQ(xml_serialize(root), "<r><a/><b/></r>");
}

}  // namespace
