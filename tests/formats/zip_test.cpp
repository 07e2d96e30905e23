#include "formats/odt.h"
#include "formats/zip.h"
#include "odt_fixture.h"
#include "support/writers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <ctime>

namespace {

using odt_test::package;

void put32_at(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xff);
}
void put16_at(std::string& s, size_t at, uint16_t v) {
    s[at] = char(v & 0xff);
    s[at + 1] = char(v >> 8);
}
size_t end_record(const std::string& z) { return z.size() - 22; }
size_t central_at(const std::string& z) {
    size_t e = end_record(z);
    return uint8_t(z[e + 16]) | (uint8_t(z[e + 17]) << 8) | (uint8_t(z[e + 18]) << 16) | (uint32_t(uint8_t(z[e + 19])) << 24);
}

TEST(Zip, MembersRoundTripInOrderWithMethods) {
    std::string big(100000, 'x');
    std::string z = package({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"b.xml", big}, {"a/c.txt", ""}});
    ZipReader r(z);
    ASSERT_EQ(r.entries().size(), 3u);
    EXPECT_EQ(r.entries()[0].name, "mimetype");
    EXPECT_EQ(r.entries()[1].name, "b.xml");
    EXPECT_EQ(r.entries()[2].name, "a/c.txt");
    EXPECT_EQ(r.entries()[0].method, 0);
    EXPECT_EQ(r.entries()[1].method, 8);
    EXPECT_LT(r.entries()[1].compressed_size, 2000u);
    EXPECT_EQ(r.read("b.xml"), big);
    EXPECT_EQ(r.read("a/c.txt"), "");
    EXPECT_FALSE(r.contains("B.xml"));  // names compare exactly
}

TEST(Zip, MimetypeIsStoredWithoutExtraOrDescriptor) {
    std::string z = package({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"x", "y"}});
    // Local header at offset 0: what ODF readers sniff.
    EXPECT_EQ(z.substr(0, 4), std::string("PK\3\4", 4));
    EXPECT_EQ(z[6] | z[7], 0);               // flags: no data descriptor
    EXPECT_EQ(z[8] | z[9], 0);               // stored
    EXPECT_EQ(z[28] | z[29], 0);             // no extra field
    EXPECT_EQ(z.substr(30, 8), "mimetype");
    EXPECT_EQ(z.substr(38, 39), "application/vnd.oasis.opendocument.text");
}

uint16_t get16_at(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8)); }

// The local time a DOS date and time stand for.
std::time_t dos_time_value(uint16_t date, uint16_t time) {
    std::tm tm{};
    tm.tm_year = (date >> 9) + 80;
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 63;
    tm.tm_sec = (time & 31) * 2;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Every member the writer makes itself, whichever way, unzips as an ordinary
// file: made on Unix, a regular file of mode 0644, dated when it was written,
// in its central record and its local header alike.
TEST(Zip, MembersWrittenAreRegularFilesDatedNow) {
    struct Way {
        const char* name;
        std::string (*build)();
    };
    const Way ways[] = {
        {"stored, deflated and streamed",
         [] {
             ZipWriter w;
             w.add_stored("mimetype", "application/vnd.oasis.opendocument.text");
             w.add_deflated("styles.xml", std::string(3000, 's'));
             w.add_deflated_stream("content.xml", [](const ByteSink& put) {
                 for (int i = 0; i < 100; ++i) put(std::string(1000, char('a' + i % 26)));
             });
             return w.finish();
         }},
        {"handed on as made",
         [] {
             std::string out;
             ZipWriter w([&](std::string_view b) { out.append(b); });
             w.add_stored("mimetype", "m");
             w.add_deflated_stream("content.xml", [](const ByteSink& put) { put("<x/>"); });
             EXPECT_EQ(w.finish(), "");
             return out;
         }},
        {"an ODT package", [] { return odt_package_bytes({U"one", U"two"}, std::nullopt, nullptr, nullptr); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::time_t before = std::time(nullptr);
        const std::string z = way.build();
        const std::time_t after = std::time(nullptr);
        ZipReader r(z);
        ASSERT_GE(r.entries().size(), 2u);
        for (const ZipEntry& e : r.entries()) {
            SCOPED_TRACE(e.name);
            EXPECT_EQ(e.version_made_by >> 8, 3);  // Unix
            EXPECT_EQ(e.external_attr >> 16, 0100644u);
            const std::time_t dated = dos_time_value(e.mod_date, e.mod_time);
            // DOS times count in steps of two seconds.
            EXPECT_GE(dated, before - 2);
            EXPECT_LE(dated, after);
            EXPECT_EQ(get16_at(z, e.local_offset + 10), e.mod_time);
            EXPECT_EQ(get16_at(z, e.local_offset + 12), e.mod_date);
            EXPECT_EQ(r.read(e).empty(), false);
        }
    }
}

TEST(Zip, StreamedMemberRoundTripsWithItsDescriptor) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
    ZipWriter w;
    w.add_stored("mimetype", "m");
    w.add_deflated_stream("content.xml", [&](const ByteSink& put) {
        for (size_t at = 0; at < text.size(); at += 777) put(std::string_view(text).substr(at, 777));
    });
    w.add_deflated("meta.xml", "after");
    ZipReader r(w.finish());
    const ZipEntry* e = r.find("content.xml");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags & 0x0008, 0x0008);
    EXPECT_LT(e->compressed_size, text.size() / 3);
    EXPECT_EQ(r.read(*e), text);
    EXPECT_EQ(r.read("meta.xml"), "after");
    r.check_disjoint();

    // Past a member's limit the stream is refused while it is produced.
    ZipWriter big;
    EXPECT_THROW(big.add_deflated_stream("content.xml",
                                         [](const ByteSink& put) {
                                             const std::string mib(1 << 20, ' ');
                                             for (uint64_t i = 0; i <= (ZIP_MAX_MEMBER_SIZE >> 20); ++i) put(mib);
                                         }),
                 ZipError);
}

TEST(Zip, CopyKeepsRecordAndRawBytes) {
    // A member with a date, attributes, extra fields, a comment and a data descriptor flag.
    ZipWriter w;
    w.add_stored("mimetype", "m");
    w.add_deflated("keep.png", std::string(5000, 'q'));
    std::string src = w.finish();
    // Give the record a date, attributes, extra fields and a comment, then copy it.
    ZipReader reader(src);
    ZipEntry e = reader.entries()[1];
    e.mod_date = (45 << 9) | (3 << 5) | 7;
    e.mod_time = (13 << 11) | (5 << 5) | 4;
    e.external_attr = 0100600u << 16;  // the mode is ours (see below)
    e.internal_attr = 1;
    // Of the extra fields only those that date it or name its owner stay:
    // a Unicode path (0x7075), zip64 sizes (0x0001), an unknown block and
    // one cut short go.
    const std::string time_field("\x55\x54\x05\x00\x03\x01\x02\x03\x04", 9);
    const std::string owner_field("\x75\x78\x0b\x00\x01\x04\xe8\x03\x00\x00\x04\xe8\x03\x00\x00", 15);
    const std::string ntfs_field("\x0a\x00\x04\x00" "abcd", 8), old_unix_field("\x55\x58\x02\x00" "ef", 6);
    const std::string unicode_path("\x75\x70\x10\x00\x01" "crc!" "content.xml", 20);
    const std::string zip64("\x01\x00\x08\x00" "\x10\x27\x00\x00\x00\x00\x00\x00", 12);
    const std::string unknown("\xfe\xca\x02\x00" "ab", 6), cut("\x55\x54\x09\x00\x03", 5);
    e.extra = unicode_path + time_field + zip64 + owner_field + unknown + ntfs_field + cut;
    e.local_extra = time_field + unicode_path + old_unix_field + unknown + cut;
    e.comment = "a comment";
    e.flags = 0x0808;  // UTF-8 names, data descriptor (dropped on write)

    ZipWriter copy;
    copy.add_copy(reader, e);
    ZipReader out(copy.finish());
    const ZipEntry& c = out.entries().at(0);
    EXPECT_EQ(c.name, "keep.png");
    EXPECT_EQ(c.mod_date, e.mod_date);
    EXPECT_EQ(c.mod_time, e.mod_time);
    EXPECT_EQ(c.method, 8);
    EXPECT_EQ(c.external_attr, 0100644u << 16);
    EXPECT_EQ(c.internal_attr, 1);
    EXPECT_EQ(c.extra, time_field + owner_field + ntfs_field);
    EXPECT_EQ(c.local_extra, time_field + old_unix_field);
    EXPECT_EQ(c.comment, "a comment");
    EXPECT_EQ(c.flags, 0x0800);
    EXPECT_EQ(out.raw_data(c), reader.raw_data(reader.entries()[1]));
    EXPECT_EQ(out.read(c), std::string(5000, 'q'));
}

// A copied member unzips as a regular file of mode 0644 (a folder entry as a
// folder of mode 0755) whatever its record said: a link's mode would have
// unzip make a link, to anywhere, of its bytes. All else is copied as it was.
TEST(Zip, ACopyIsARegularFileOrAFolderWhateverModeItHad) {
    constexpr uint16_t UNIX = 3 << 8, DOS = 0;
    constexpr uint32_t FILE_0644 = 0100644u << 16, FOLDER_0755 = (040755u << 16) | 0x10;
    struct Case {
        const char* what;
        std::string name;
        uint16_t made_by;
        uint32_t attr;
        uint32_t copied;
    };
    const Case cases[] = {
        {"a link", "Pictures/image.png", UNIX | 30, 0120777u << 16, FILE_0644},
        {"a file its owner alone may read", "settings.xml", UNIX | 20, 0100600u << 16, FILE_0644},
        {"a program that runs as its owner", "Scripts/run", UNIX | 20, 0104755u << 16, FILE_0644},
        {"a named pipe", "styles.xml", UNIX | 20, 0010644u << 16, FILE_0644},
        {"read-only and hidden on MS-DOS", "styles.xml", DOS | 20, 0x23, FILE_0644},
        {"a file that MS-DOS calls a folder", "styles.xml", DOS | 20, 0x10, FILE_0644},
        {"a folder entry as LibreOffice writes it", "Configurations2/toolbar/", DOS | 20, 0, FOLDER_0755},
        {"a folder entry that was a link", "Configurations2/", UNIX | 20, 0120777u << 16, FOLDER_0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string z = package({{c.name, c.name.ends_with('/') ? "" : "../../../../etc/passwd"}});
        put16_at(z, central_at(z) + 4, c.made_by);
        put32_at(z, central_at(z) + 38, c.attr);
        ZipReader source(z);
        const ZipEntry& e = source.entries().at(0);
        ASSERT_EQ(e.external_attr, c.attr);
        ZipWriter w;
        w.add_copy(source, e);
        ZipReader out(w.finish());
        const ZipEntry& copy = out.entries().at(0);
        EXPECT_EQ(copy.external_attr, c.copied);
        EXPECT_EQ(copy.version_made_by, UNIX | (c.made_by & 0xff));  // its zip version kept
        EXPECT_EQ(copy.name, c.name);
        EXPECT_EQ(copy.method, e.method);
        EXPECT_EQ(copy.crc32, e.crc32);
        EXPECT_EQ(copy.compressed_size, e.compressed_size);
        EXPECT_EQ(copy.uncompressed_size, e.uncompressed_size);
        EXPECT_EQ(copy.mod_date, e.mod_date);
        EXPECT_EQ(copy.mod_time, e.mod_time);
        EXPECT_EQ(out.raw_data(copy), source.raw_data(e));
    }
}

// The names LibreOffice gives members whose names are not UTF-8, each
// checked with it: a package showing an image opens only when the image is
// found under the name given.
// It cuts the bytes as the old forms of UTF-8 were cut, not as our lenient
// decoding does: a lead byte with the bytes that continue it, up to the
// length it claims, is one U+FFFD.
TEST(Zip, NamesThatAreNotUtf8ReadAsLibreOfficeReadsThem) {
    const std::string R = "\xEF\xBF\xBD";
    for (const char* name : {"content.xml", "Pictures/caf\xC3\xA9.png"}) EXPECT_EQ(zip_name_utf8(name), name);
    EXPECT_EQ(zip_name_utf8("Pictures/caf\xE9.png"), "Pictures/caf" + R + ".png");
    // A character, then a byte that continues nothing.
    EXPECT_EQ(zip_name_utf8("x\xE2\x82\x82\x82y"), "x\xE2\x82\x82" + R + "y");
    // Bytes between "x" and "y", and how many U+FFFD they read as.
    struct Case {
        std::string bytes;
        int read_as;
    };
    const Case cases[] = {
        // Bytes that stand alone: leading nothing, or a lead without its continuation.
        {"\xE9\xE9", 2}, {"\x80\x80", 2}, {"\xC3\xC3", 2}, {"\xE2\xE9\x82", 2}, {"\xFE", 1}, {"\xFF", 1},
        // Cut short.
        {"\xE2\x82", 1}, {"\xF0\x9F\x98", 1}, {"\xF8\x88", 1},
        // Whole, but no character: overlong, a surrogate, past U+10FFFF, five and six bytes.
        {"\xC0\xAF", 1}, {"\xC1\x80", 1}, {"\xE0\x80\x80", 1}, {"\xED\xA0\x80", 1}, {"\xF4\x90\x80\x80", 1},
        {"\xF5\x80\x80\x80", 1}, {"\xF8\x88\x80\x80\x80", 1}, {"\xFC\x84\x80\x80\x80\x80", 1},
    };
    for (const Case& c : cases) {
        std::string read = "x";
        for (int i = 0; i < c.read_as; ++i) read += R;
        EXPECT_EQ(zip_name_utf8("x" + c.bytes + "y"), read + "y") << ::testing::PrintToString(c.bytes);
    }
}

std::string valid() { return package({{"mimetype", "m"}, {"content.xml", std::string(1000, 'c')}}); }

struct Hostile {
    const char* what;
    std::string (*make)();
    const char* message_part;
    bool at_open;  // fails when the archive is opened, else when content.xml is read
};

std::string deflated_member(std::string name, const std::string& data, uint32_t declared) {
    std::string z = package({{name, data}});
    put32_at(z, 22, declared);  // local header
    put32_at(z, central_at(z) + 24, declared);
    return z;
}

const Hostile HOSTILE[] = {
    {"empty file", [] { return std::string(); }, "not a zip archive", true},
    {"plain text", [] { return std::string("hello, this is not a zip archive at all\n"); }, "not a zip archive", true},
    {"truncated", [] { std::string z = valid(); return z.substr(0, z.size() / 2); }, "not a zip archive", true},
    {"central directory offset out of bounds",
     [] { std::string z = valid(); put32_at(z, end_record(z) + 16, 0x7ffffff0); return z; }, "damaged", true},
    {"central record signature broken",
     [] { std::string z = valid(); z[central_at(z)] = 'X'; return z; }, "damaged", true},
    {"name length past the directory",
     [] { std::string z = valid(); put16_at(z, central_at(z) + 28, 0xffff); return z; }, "damaged", true},
    {"local header offset wrong",
     [] { std::string z = valid(); put32_at(z, central_at(z) + 42, 5); return z; }, "damaged", true},
    {"zip64 end record",
     [] { std::string z = valid(); put16_at(z, end_record(z) + 8, 0xffff); put16_at(z, end_record(z) + 10, 0xffff); return z; },
     "zip64", true},
    {"zip64 locator",
     [] {
         std::string z = valid();
         std::string loc(20, '\0');
         put32_at(loc, 0, 0x07064b50);
         z.insert(end_record(z), loc);
         return z;
     },
     "zip64", true},
    {"zip64 member sizes",
     [] { std::string z = valid(); put32_at(z, central_at(z) + 20, 0xffffffff); return z; }, "zip64", true},
    {"too many members",
     [] {
         ZipWriter w;
         for (size_t i = 0; i < ZIP_MAX_MEMBERS; ++i) w.add_stored(std::to_string(i), "");
         std::string z = w.finish();
         // The writer stops at the limit: only the end record claims one more.
         put16_at(z, end_record(z) + 8, uint16_t(ZIP_MAX_MEMBERS + 1));
         put16_at(z, end_record(z) + 10, uint16_t(ZIP_MAX_MEMBERS + 1));
         return z;
     },
     "too many members", true},
    {"encrypted",
     [] {
         std::string z = valid();
         put16_at(z, central_at(z) + 46 + 8 + 8, 1);
         return z;
     },
     "encrypted", false},
    {"bomb: declares less than it inflates to",
     [] { return deflated_member("content.xml", std::string(10'000'000, 'a'), 1000); }, "beyond its declared size", false},
    {"bomb: declares more than the cap",
     [] { return deflated_member("content.xml", "abc", uint32_t(ZIP_MAX_MEMBER_SIZE + 1)); }, "too large", false},
    {"shorter than declared",
     [] { return deflated_member("content.xml", "abc", 10); }, "shorter", false},
    {"checksum mismatch",
     [] { std::string z = valid(); put32_at(z, central_at(z) + 46 + 8 + 16, 1234); return z; }, "checksum", false},
    {"corrupt deflate data",
     [] {
         std::string z = valid();
         const size_t data_at = 30 + 8 + 1 + 30 + 11;  // second member's data
         for (size_t i = 0; i < 8; ++i) z[data_at + i] = char(0xff);
         return z;
     },
     "damaged", false},
    {"no content.xml", [] { return package({{"mimetype", "m"}}); }, "no member named content.xml", false},
};

TEST(Zip, HostileArchivesFailWithAClearError) {
    for (const Hostile& h : HOSTILE) {
        SCOPED_TRACE(h.what);
        std::string data = h.make();
        try {
            ZipReader r(data);
            ASSERT_FALSE(h.at_open) << "opened";
            r.read("content.xml");
            FAIL() << "read succeeded";
        } catch (const ZipError& e) {
            EXPECT_NE(std::string(e.what()).find(h.message_part), std::string::npos) << e.what();
        }
    }
}

TEST(Zip, EncryptedMemberIsNotCopied) {
    std::string z = valid();
    put16_at(z, central_at(z) + 46 + 8 + 8, 1);
    ZipReader r(z);
    ZipWriter w;
    EXPECT_THROW(w.add_copy(r, r.entries()[1]), ZipError);
}

// Other programs append bytes after the end record (or write a comment
// length that does not match): read as zip readers do, within the window
// they search.
TEST(Zip, BytesAfterTheEndRecordAreTolerated) {
    struct Case {
        const char* what;
        std::string (*tail)();  // what follows the archive's own end record
        int comment_length;     // written into that record; -1 leaves it 0
        bool opens;
    };
    const Case cases[] = {
        {"one byte", [] { return std::string("\n"); }, -1, true},
        {"a signature cut short", [] { return std::string("PK\5\6\0\0", 6); }, -1, true},
        {"a record with a directory out of bounds",
         [] { return std::string("PK\5\6", 4) + std::string(18, '\xff') + "junk"; }, -1, true},
        {"an empty archive's record", [] { return std::string("xx") + std::string("PK\5\6", 4) + std::string(18, '\0') + "x"; },
         -1, true},
        {"the most the window holds", [] { return std::string(66000 - 22, 'J'); }, -1, true},
        {"a byte more than the window holds", [] { return std::string(66000 - 22 + 1, 'J'); }, -1, false},
        {"comment length past the end", [] { return std::string("abc"); }, 0xffff, true},
        {"comment length short of the end", [] { return std::string(100, 'c'); }, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string z = valid();
        if (c.comment_length >= 0) put16_at(z, end_record(z) + 20, uint16_t(c.comment_length));
        z += c.tail();
        if (!c.opens) {
            EXPECT_THROW(ZipReader{z}, ZipError);
            continue;
        }
        ZipReader r(z);
        ASSERT_EQ(r.entries().size(), 2u);
        EXPECT_EQ(r.read("content.xml"), std::string(1000, 'c'));
        // Copied into a new archive, the members end in a clean end record.
        ZipWriter w;
        for (const ZipEntry& e : r.entries()) w.add_copy(r, e);
        std::string copy = w.finish();
        EXPECT_EQ(copy.substr(end_record(copy), 4), std::string("PK\5\6", 4));
        EXPECT_EQ(copy.substr(copy.size() - 2), std::string(2, '\0'));
        EXPECT_EQ(ZipReader(copy).read("content.xml"), std::string(1000, 'c'));
    }
}

TEST(Zip, ACutOrLyingEndRecordIsRefused) {
    std::string z = valid();
    for (size_t cut : {1, 10, 21}) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(ZipReader{z.substr(0, z.size() - cut)}, ZipError);
    }
    // Trailing bytes do not excuse a record whose directory is out of bounds.
    std::string lying = valid();
    put32_at(lying, end_record(lying) + 16, 0x7ffffff0);
    lying += "trailing";
    EXPECT_THROW(ZipReader{lying}, ZipError);
}

TEST(Zip, ArchiveCommentIsAccepted) {
    std::string z = valid();
    std::string comment = "PK\5\6 trailing comment";
    put16_at(z, end_record(z) + 20, uint16_t(comment.size()));
    z += comment;
    EXPECT_EQ(ZipReader(z).read("content.xml"), std::string(1000, 'c'));
}

// Two packages in one file read as LibreOffice reads them (checked with its
// text conversion of such files): a name listed twice is its last member,
// and of two archives one after the other, the one whose end record closes
// the file, its offsets counted from where it starts. Names are read as
// LibreOffice files them: folders up to the first empty one, so a leading
// "/" names the same member (so do "//content.xml" and "/x/content.xml"),
// "a//b" is "a/b", and an entry whose name comes out empty is nothing.
TEST(Zip, OneArchiveIsReadAsLibreOfficeReadsIt) {
    const std::string one = package({{"mimetype", "m"}, {"content.xml", "1"}, {"styles.xml", "s1"}});
    const std::string two = package({{"mimetype", "m"}, {"content.xml", "2"}});
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a name listed twice", package({{"mimetype", "m"}, {"content.xml", "1"}, {"a", "a"}, {"content.xml", "2"}}),
         {"mimetype", "a", "content.xml"}},
        {"a second archive after the first", one + two, {"mimetype", "content.xml"}},
        {"the same archive twice", two + two, {"mimetype", "content.xml"}},
        {"bytes before the archive", std::string(5000, 'x') + two, {"mimetype", "content.xml"}},
        {"and bytes after it too", one + two + std::string(100, '\0'), {"mimetype", "content.xml"}},
        {"a leading slash after the plain name",
         package({{"mimetype", "m"}, {"content.xml", "1"}, {"/content.xml", "2"}}), {"mimetype", "content.xml"}},
        {"the plain name after a leading slash",
         package({{"mimetype", "m"}, {"/content.xml", "1"}, {"a//b", "b"}, {"content.xml", "2"}}),
         {"mimetype", "a/b", "content.xml"}},
        {"a leading slash alone", package({{"mimetype", "m"}, {"/Pictures/", ""}, {"//content.xml", "2"}}),
         {"mimetype", "content.xml"}},
        {"folders after a leading slash",
         package({{"mimetype", "m"}, {"content.xml", "1"}, {"/x/y/content.xml", "2"}, {"", ""}, {"Pictures/", ""}}),
         {"mimetype", "content.xml", "Pictures/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipReader r(c.bytes);
        std::vector<std::string> names;
        for (const ZipEntry& e : r.entries()) names.push_back(e.name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(r.read("content.xml"), "2");
        EXPECT_NO_THROW(r.check_disjoint());
        // A copy is one clean archive of those members.
        ZipWriter w;
        for (const ZipEntry& e : r.entries()) w.add_copy(r, e);
        std::string copy = w.finish();
        ZipReader again(copy);
        EXPECT_EQ(again.entries().size(), c.names.size());
        EXPECT_EQ(again.read("content.xml"), "2");
        EXPECT_EQ(copy.find("/content.xml"), std::string::npos);  // written under the name it is read by
        EXPECT_EQ(copy.find("PK\3\4"), 0u);
        EXPECT_EQ(copy.find("PK\5\6"), end_record(copy));
    }
    // Offsets that do not fit the archive the end record closes are damage.
    std::string lying = two;
    put32_at(lying, end_record(lying) + 16, central_at(lying) + 1);
    EXPECT_THROW(ZipReader{lying}, ZipError);
}

}  // namespace
