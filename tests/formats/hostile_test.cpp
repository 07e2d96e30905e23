// Hostile and huge packages: every one opens or is refused with a clear
// message within a bounded amount of memory, and whatever the writer saves
// opens again. Each reading runs in a child with its address space limited.
#include "formats/odt.h"
#include "formats/zip.h"
#include "odt_fixture.h"
#include "support/limited_child.h"
#include "support/temp_dir.h"
#include "support/writers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using odt_test::content_xml;
using odt_test::odt;

constexpr size_t OPEN_BUDGET = 1024 * limited_child::MiB;
constexpr unsigned DEADLINE_SECONDS = 60;  // a safety net, not a measurement

std::string repeat(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// "ok <lines>" or the error the reader raised.
std::string open_in_child(const std::string& package) {
    auto outcome = limited_child::run(
        [&] {
            DocumentContent doc = read_odt_bytes(package);
            return "ok " + std::to_string(doc.lines.size());
        },
        OPEN_BUDGET, DEADLINE_SECONDS);
    EXPECT_TRUE(outcome.finished) << "child ended by signal " << outcome.signal;
    return outcome.text;
}

struct Case {
    const char* what;
    std::string (*content)();
    const char* expect;  // "ok <lines>" or a part of the error
};

std::string paragraphs(size_t n) { return content_xml(repeat("<text:p/>", n)); }

const Case HOSTILE_CONTENT[] = {
    {"element bomb just under the member cap",
     [] { return content_xml("<text:p>" + repeat("<a/>", 16'000'000) + "</text:p>"); }, "elements and attributes"},
    {"attribute bomb", [] {
         std::string attrs;
         for (size_t i = 0; i < XML_MAX_NODES; ++i) attrs += " a" + std::to_string(i) + "=\"\"";
         return content_xml("<text:p" + attrs + "/>");
     },
     "elements and attributes"},
    {"paragraph bomb beyond the node budget", [] { return paragraphs(XML_MAX_NODES); }, "elements and attributes"},
    {"paragraph bomb within the node budget", [] { return paragraphs(XML_MAX_NODES - 100); }, "ok 1499900"},
    {"repeated-space bomb",
     [] { return content_xml("<text:p>" + repeat("<text:s text:c=\"100000\"/>", 200) + "</text:p>"); },
     "too many repeated spaces"},
    {"one paragraph of text near the member cap",
     [] { return content_xml("<text:p>" + std::string(60'000'000, 'a') + "</text:p>"); }, "ok 1"},
    {"note bomb: each note body a line of its own",
     [] {
         return content_xml("<text:p>" + repeat("<text:note><text:note-citation>1</text:note-citation><text:note-body>"
                                                "<text:p>n</text:p></text:note-body></text:note>", 300'000) + "</text:p>");
     },
     "ok 300001"},
    {"repeated-cell bomb",
     [] {
         return content_xml("<table:table><table:table-column table:number-columns-repeated=\"1073741824\"/>"
                            "<table:table-row><table:table-cell table:number-columns-repeated=\"1073741824\"><text:p>" +
                            std::string(1000, 'w') + "</text:p></table:table-cell></table:table-row></table:table>");
     },
     "too many repeated table cells"},
    {"many repeated cells, together past the budget",
     [] {
         return content_xml("<table:table><table:table-column table:number-columns-repeated=\"1000\"/>" +
                            repeat("<table:table-row><table:table-cell table:number-columns-repeated=\"1000\"><text:p>"
                                   "cell</text:p></table:table-cell></table:table-row>", 100) + "</table:table>");
     },
     "too many repeated table cells"},
    {"empty cells and rows repeated as spreadsheets pad them",
     [] {
         return content_xml("<table:table><table:table-column table:number-columns-repeated=\"1024\"/>" +
                            repeat("<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell "
                                   "table:number-columns-repeated=\"1024\"><text:p/></table:table-cell>"
                                   "</table:table-row>", 10000) + "</table:table>");
     },
     "ok 10000"},
    {"text boxes nested to the depth limit",
     [] {
         return content_xml(repeat("<text:p>x<draw:frame><draw:text-box>", 84) + repeat("</draw:text-box></draw:frame></text:p>", 84));
     },
     "ok 84"},
    {"text boxes nested past the depth limit",
     [] {
         return content_xml(repeat("<text:p>x<draw:frame><draw:text-box>", 90) + repeat("</draw:text-box></draw:frame></text:p>", 90));
     },
     "nested too deeply"},
};

TEST(HostilePackage, OpensOrIsRefusedWithinTheMemoryBudget) {
    if (!limited_child::available()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
    for (const Case& c : HOSTILE_CONTENT) {
        SCOPED_TRACE(c.what);
        std::string result = open_in_child(odt(c.content()));
        EXPECT_NE(result.find(c.expect), std::string::npos) << result;
    }
}

// A chain of 100,000 styles, in either order, is followed to its end
// without recursion: the package opens within the memory budget and the
// formatting of the chain's top reaches its bottom; a save over it, which
// reads the styles again, fits the budget too and reads back the same.
TEST(HostilePackage, AHundredThousandStylesDeepOpenWithinTheMemoryBudget) {
    if (!limited_child::available()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
    const std::string body = "<text:p>First</text:p><text:p text:style-name=\"C0\">Deep</text:p>";
    TempDir dir;
    for (bool parents_first : {false, true}) {
        SCOPED_TRACE(parents_first);
        const std::string styles = odt_test::styles_with_master(odt_test::paragraph_chain(100'000, parents_first));
        const std::string path = dir.write("deep.odt", odt(content_xml(body), &styles));
        auto outcome = limited_child::run(
            [&] {
                std::string out;
                for (int save = 0; save < 2; ++save) {
                    DocumentContent d = read_odt(path);
                    const bool italic = d.fmt_lines.size() == 2 && d.fmt_lines[1] == SpanList{{0, 4, FMT_ITALIC}};
                    out += "ok " + std::to_string(d.lines.size()) + (italic ? " italic" : "") +
                           (d.pagebreak_lines == std::set<int>{1} ? " break" : "") + ";";
                    if (save == 0) write_odt(d.lines, path, path, &d.fmt_lines, &d.pagebreak_lines);
                }
                return out;
            },
            OPEN_BUDGET, DEADLINE_SECONDS);
        EXPECT_TRUE(outcome.finished) << "child ended by signal " << outcome.signal;
        EXPECT_EQ(outcome.text, "ok 2 italic break;ok 2 italic break;");
    }
}

TEST(HostilePackage, ContentAndStylesBothFullStayWithinTheMemoryBudget) {
    if (!limited_child::available()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
    // Both members full of elements: both trees are held at once while styles.xml is read.
    std::string bomb = "<text:p>" + repeat("<a/>", XML_MAX_NODES - 100) + "</text:p>";
    std::string styles = odt_test::styles_xml(repeat("<a/>", XML_MAX_NODES));
    std::string result = open_in_child(odt(content_xml(bomb), &styles));
    EXPECT_EQ(result, "ok 1");
}

TEST(HostilePackage, DeclaredSizeIsNeverAllocatedUpFront) {
    if (!limited_child::available()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
    // The record claims 60 MiB; only a few bytes are there. Reading may not
    // reserve more than a fraction of that.
    std::string z = odt(content_xml("<text:p>hello</text:p>"));
    ZipReader probe(z);
    const ZipEntry& e = *probe.find("content.xml");
    const uint32_t lie = 60u << 20;
    size_t central = z.size() - 22;
    central = uint8_t(z[central + 16]) | (uint8_t(z[central + 17]) << 8) | (uint8_t(z[central + 18]) << 16);
    for (size_t at = central; at + 46 < z.size(); at += 46 + (uint8_t(z[at + 28]) | uint8_t(z[at + 29]) << 8) +
                                                   (uint8_t(z[at + 30]) | uint8_t(z[at + 31]) << 8) +
                                                   (uint8_t(z[at + 32]) | uint8_t(z[at + 33]) << 8)) {
        if (z.compare(at + 46, e.name.size(), e.name) != 0) continue;
        std::memcpy(&z[at + 24], &lie, 4);  // little-endian host, as the zip format
        std::memcpy(&z[e.local_offset + 22], &lie, 4);
    }
    auto outcome = limited_child::run(
        [&] {
            try {
                ZipReader(z).read("content.xml");
                return std::string("read");
            } catch (const ZipError& err) {
                return std::string(err.what());
            }
        },
        16 * limited_child::MiB, DEADLINE_SECONDS, true);
    EXPECT_NE(outcome.text.find("shorter than its declared size"), std::string::npos) << outcome.text;
}

// ---------------------------------------------------------------- saving

// A package built by the writer, then given extra central-directory records
// that point at the data of member `target` under new names.
std::string with_shared_records(const std::string& z, const std::string& target, size_t copies) {
    auto get16 = [&](size_t at) { return size_t(uint8_t(z[at]) | (uint8_t(z[at + 1]) << 8)); };
    auto put16 = [](std::string& s, size_t at, size_t v) {
        s[at] = char(v & 0xff);
        s[at + 1] = char((v >> 8) & 0xff);
    };
    size_t end = z.size() - 22;
    size_t cd = get16(end + 16) | (get16(end + 18) << 16);
    std::string records = z.substr(cd, end - cd);
    std::string extra;
    for (size_t at = 0; at < records.size();) {
        size_t n = get16(cd + at + 28), m = get16(cd + at + 30), k = get16(cd + at + 32);
        std::string rec = records.substr(at, 46 + n + m + k);
        if (rec.compare(46, n, target) == 0)
            for (size_t i = 0; i < copies; ++i) {
                std::string name = "copy" + std::to_string(i);
                std::string r = rec.substr(0, 46) + name + rec.substr(46 + n);
                put16(r, 28, name.size());
                extra += r;
            }
        at += 46 + n + m + k;
    }
    std::string out = z.substr(0, end) + extra + z.substr(end);
    size_t count = get16(end + 10) + copies;
    put16(out, out.size() - 22 + 8, count);
    put16(out, out.size() - 22 + 10, count);
    size_t cd_size = records.size() + extra.size();
    put16(out, out.size() - 22 + 12, cd_size & 0xffff);
    put16(out, out.size() - 22 + 14, cd_size >> 16);
    return out;
}

std::string picture_package() {
    return odt_test::package({{"mimetype", "application/vnd.oasis.opendocument.text"},
                              {"content.xml", content_xml("<text:p>x</text:p>")},
                              {"Pictures/a.png", std::string(100'000, 'p')},
                              {"styles.xml", odt_test::styles_xml("")}});
}

// Saving over `source` must fail with `expect` in the message and leave it byte-identical.
void expect_save_refused(const std::string& source_bytes, const std::vector<Text>& lines, const std::string& expect) {
    TempDir dir;
    std::string path = dir.write("doc.odt", source_bytes);
    try {
        write_odt(lines, path, path);
        ADD_FAILURE() << "saved";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(expect), std::string::npos) << e.what();
    }
    EXPECT_EQ(TempDir::read(path), source_bytes);
}

TEST(HostilePackage, SavingRefusesSharedOrOverlappingMembers) {
    // Ten thousand names for one picture's data: copying them would write it ten thousand times.
    std::string shared = with_shared_records(picture_package(), "Pictures/a.png", ZIP_MAX_MEMBERS - 10);
    ASSERT_NO_THROW(read_odt_bytes(shared));  // reading never copies members
    expect_save_refused(shared, {U"text"}, "share their data");

    // A member whose stated data runs over the next member's header.
    std::string overlap = picture_package();
    ZipReader r(overlap);
    const ZipEntry& pic = *r.find("Pictures/a.png");
    const ZipEntry& styles = *r.find("styles.xml");
    uint32_t grown = uint32_t(pic.compressed_size + 40);
    ASSERT_LT(pic.data_offset + grown, styles.data_offset + styles.compressed_size);
    size_t end = overlap.size() - 22;
    size_t cd = uint8_t(overlap[end + 16]) | (uint8_t(overlap[end + 17]) << 8) | (uint8_t(overlap[end + 18]) << 16);
    size_t at = overlap.find("Pictures/a.png", cd) - 46;
    std::memcpy(&overlap[at + 20], &grown, 4);
    expect_save_refused(overlap, {U"text"}, "share their data");
}

std::string package_with_members(size_t count, bool with_meta) {
    ZipWriter w;
    w.add_stored("mimetype", "application/vnd.oasis.opendocument.text");
    w.add_deflated("content.xml", content_xml("<text:p>x</text:p>"));
    w.add_deflated("META-INF/manifest.xml", MANIFEST_TEMPLATE);
    size_t fixed = with_meta ? 4 : 3;
    if (with_meta) w.add_deflated("meta.xml", "<office:document-meta/>");
    for (size_t i = fixed; i < count; ++i) w.add_stored("extra/" + std::to_string(i), "");
    return w.finish();
}

TEST(HostilePackage, SavedPackagesKeepTheReadersMemberLimit) {
    TempDir dir;
    // Full to the limit with meta.xml among the members: the saved package has as many.
    std::string path = dir.write("full.odt", package_with_members(ZIP_MAX_MEMBERS, true));
    write_odt({U"kept"}, path, path);
    ZipReader saved(TempDir::read(path));
    EXPECT_EQ(saved.entries().size(), ZIP_MAX_MEMBERS);
    EXPECT_EQ(read_odt(path).lines, std::vector<Text>{U"kept"});

    // Without meta.xml the save would add one member too many.
    expect_save_refused(package_with_members(ZIP_MAX_MEMBERS, false), {U"text"}, "at most 10000 members");
}

TEST(HostilePackage, WhatIsSavedAtTheLimitsOpensAgain) {
    TempDir dir;
    std::string path = dir.file("limits.odt");

    // Space runs longer than one text:c may hold.
    const Text spaced = U"a" + Text(size_t(TEXT_C_MAX) * 2 + 7, U' ') + U"b";
    write_odt({spaced, U"   "}, path);
    EXPECT_EQ(read_odt(path).lines, (std::vector<Text>{spaced, U"   "}));

    // Lines up to the node budget (two nodes per paragraph, a few for the frame).
    std::vector<Text> many(XML_MAX_NODES / 2 - 50, U"w");
    write_odt(many, path);
    EXPECT_EQ(read_odt(path).lines.size(), many.size());

    // Beyond it, and beyond the space budget, saving fails and the file stays.
    std::string before = TempDir::read(path);
    many.resize(XML_MAX_NODES / 2 + 10);
    EXPECT_THROW(write_odt(many, path), OdtError);
    EXPECT_THROW(write_odt({Text(size_t(TEXT_S_MAX_TOTAL) + 10, U' ')}, path), OdtError);
    EXPECT_EQ(TempDir::read(path), before);
}

TEST(HostilePackage, WriterRefusesAMemberTheReaderWouldRefuse) {
    ZipWriter w;
    std::string big(size_t(ZIP_MAX_MEMBER_SIZE) + 1, 'x');
    try {
        w.add_deflated("content.xml", big);
        ADD_FAILURE() << "added";
    } catch (const ZipError& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
}

}  // namespace
