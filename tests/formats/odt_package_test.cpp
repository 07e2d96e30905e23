// Packages as other programs leave them: bytes after the zip, password
// protection, and the date a document was created.
#include "formats/odt_package.h"
#include "odt_fixture.h"
#include "support/temp_dir.h"
#include "support/writers.h"
#include "tables/constants.h"

#include <gtest/gtest.h>

namespace {

using namespace odt_test;

// The text media type, used both for the mimetype member and for the manifest's root entry, so
// that each case differs from a well-formed package only in what it tests.
const std::string MIMETYPE = "application/vnd.oasis.opendocument.text";

// Builds a whole manifest.xml: the declaration, the root element binding the manifest namespace
// from the shared constants, the "/" entry with MIMETYPE, then the caller's entries verbatim
// before the closing tag.
std::string manifest(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest xmlns:manifest=\"" + std::string(NS_MANIFEST) +
           "\" manifest:version=\"1.3\"><manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" +
           MIMETYPE + "\"/>" + entries + "</manifest:manifest>";
}

// A content.xml entry as a password-protecting office suite lists it.
const std::string ENCRYPTED_ENTRY =
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\" manifest:size=\"3210\">"
    "<manifest:encryption-data manifest:checksum-type=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0#sha256-1k\" "
    "manifest:checksum=\"Yx3Nf5Xz0Q==\"><manifest:algorithm manifest:algorithm-name=\"http://www.w3.org/2001/04/"
    "xmlenc#aes256-cbc\" manifest:initialisation-vector=\"c2FsdA==\"/><manifest:start-key-generation "
    "manifest:start-key-generation-name=\"http://www.w3.org/2000/09/xmldsig#sha256\" manifest:key-size=\"32\"/>"
    "<manifest:key-derivation manifest:key-derivation-name=\"PBKDF2\" manifest:key-size=\"32\" "
    "manifest:iteration-count=\"100000\" manifest:salt=\"c2FsdA==\"/></manifest:encryption-data></manifest:file-entry>";

// Packs mimetype, content.xml and the given manifest, in that order, with no other members.
std::string package_with_manifest(const std::string& manifest_xml, const std::string& content) {
    return package({{"mimetype", MIMETYPE}, {"content.xml", content}, {"META-INF/manifest.xml", manifest_xml}});
}

// The same manifest with the prefix m for the manifest namespace.
std::string short_prefix(std::string m) {
    // The four places where the prefix appears: element starts, element ends, attributes after a
    // space, and the namespace declaration. The namespace URI is left alone, so the check must go
    // by namespace, not by prefix, for the result still to count as encrypted.
    const std::pair<std::string, std::string> names[] = {
        {"<manifest:", "<m:"}, {"</manifest:", "</m:"}, {" manifest:", " m:"}, {"xmlns:manifest=", "xmlns:m="}};
    // Replaces every occurrence and resumes the search just past the inserted text:
    // "<manifest:file-entry" at 0 becomes "<m:file-entry" and the next search starts at 3, so no
    // replaced text is scanned again. "<manifest:" never matches inside "</manifest:" because the
    // slash sits between, which is why closing tags need a pair of their own.
    for (const auto& [from, to] : names)
        for (size_t at = 0; (at = m.find(from, at)) != std::string::npos; at += to.size()) m.replace(at, from.size(), to);
    return m;
}

// Only encryption data inside a file entry counts, whatever its prefix: the word in a path, an
// encryption-data element directly under the root, and a manifest that does not parse must all
// read as plain.
TEST(OdtPackage, PasswordProtectedPackagesAreNamedAsSuch) {
    struct Case {
        const char* what;
        std::string manifest_xml;
        bool encrypted;
    };
    const Case cases[] = {
        {"content.xml encrypted", manifest(ENCRYPTED_ENTRY), true},
        {"another prefix", short_prefix(manifest(ENCRYPTED_ENTRY)), true},
        {"plain manifest", manifest("<manifest:file-entry manifest:full-path=\"content.xml\" "
                                    "manifest:media-type=\"text/xml\"/>"),
         false},
        {"the word in a path only", manifest("<manifest:file-entry manifest:full-path=\"encryption-data.xml\" "
                                             "manifest:media-type=\"text/xml\"/>"),
         false},
        {"encryption data outside any file entry",
         manifest("<x:encryption-data xmlns:x=\"" + std::string(NS_MANIFEST) + "\"/>"), false},
        {"damaged manifest", "<manifest:manifest><encryption-data>", false},
    };
    // One directory for all cases; each case writes the same file name and so replaces the package
    // before it.
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Encrypted members are not XML: the reader must not get that far.
        const std::string content = c.encrypted ? std::string("\x8f\x01\xa7 not xml", 10) : content_xml("<text:p>x</text:p>");
        const std::string bytes = package_with_manifest(c.manifest_xml, content);
        // The encryption check runs on the archive held in memory, apart from reading and saving.
        EXPECT_EQ(package_is_encrypted(ZipReader(bytes)), c.encrypted);
        const std::string path = dir.write("doc.odt", bytes);
        // For the damaged manifest this shows that a manifest.xml that does not parse neither
        // stops reading nor is taken for encryption.
        if (!c.encrypted) {
            EXPECT_EQ(read_odt(path).lines, std::vector<Text>{U"x"});
            continue;
        }
        // The unary plus turns each captureless lambda into a plain function pointer, so both have
        // one type and the braced list deduces an initializer_list; the first reads the file, the
        // second saves new text over it in place.
        for (auto attempt : {+[](const std::string& p) { read_odt(p); },
                             +[](const std::string& p) { write_odt({U"new"}, p, p); }}) {
            try {
                attempt(path);
                // ADD_FAILURE, unlike FAIL, does not return, so the loop still goes on to check
                // that the file is unchanged.
                ADD_FAILURE() << "not refused";
            } catch (const OdtError& e) {
                // The refusal must be an OdtError carrying exactly ERROR_PASSWORD_PROTECTED; any
                // other exception type escapes the catch and fails the test.
                EXPECT_EQ(std::string(e.what()), ERROR_PASSWORD_PROTECTED);
            }
            // A refused save must leave the file byte for byte as it was, so the refusal has to
            // come before anything is written.
            EXPECT_EQ(TempDir::read(path), bytes);
        }
    }
}

TEST(OdtPackage, APackageWithBytesAfterItsEndOpensAndIsSavedClean) {
    TempDir dir;
    const std::string original = odt(content_xml("<text:p>First</text:p><text:p>Second</text:p>"));
    // A bare line ending, 4096 zero bytes and 60000 copies of one letter; the trace shows the
    // length because the tails themselves print badly.
    for (const std::string& tail : {std::string("\r\n"), std::string(4096, '\0'), std::string(60000, 'J')}) {
        SCOPED_TRACE(tail.size());
        const std::string path = dir.write("t.odt", original + tail);
        DocumentContent d = read_odt(path);
        EXPECT_EQ(d.lines, (std::vector<Text>{U"First", U"Second"}));
        // The save reads the package that has the tail and writes the result back to the same
        // path.
        write_odt({U"First", U"Second", U"Third"}, path, path);
        const std::string saved = TempDir::read(path);
        // Ends with our own end record, without comment or anything after it.
        ASSERT_GT(saved.size(), 22u);
        // A zip end-of-central-directory record without a comment is 22 bytes long, opening with
        // the signature PK\5\6 and closing with a two-byte comment length; so for a saved file of
        // n bytes the signature sits at n - 22, and the last two bytes are zero, meaning no
        // comment.
        EXPECT_EQ(saved.substr(saved.size() - 22, 4), std::string("PK\5\6", 4));
        EXPECT_EQ(saved.substr(saved.size() - 2), std::string(2, '\0'));
        EXPECT_EQ(saved.find(tail), std::string::npos);
        EXPECT_EQ(read_odt(path).lines, (std::vector<Text>{U"First", U"Second", U"Third"}));
    }
}

// Wraps the given properties in office:document-meta and office:meta, declaring the office, meta
// and dc namespaces from the shared constants.
std::string meta_xml(const std::string& inside) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-meta xmlns:office=\"" + std::string(NS_OFFICE) +
           "\" xmlns:meta=\"" + std::string(NS_META) + "\" xmlns:dc=\"" + std::string(NS_DC) +
           "\" office:version=\"1.3\"><office:meta>" + inside + "</office:meta></office:document-meta>";
}

// The dates read back from a saved meta.xml: created is the text of meta:creation-date and changed
// the text of dc:date, each empty when its element is missing.
struct Dates {
    std::string created;
    std::string changed;
};

// Expects exactly one element of each kind, so a save that added a second creation date next to
// the kept one fails here. EXPECT is used rather than ASSERT because gtest's ASSERT macros only
// work in functions that return void; when office:meta is missing the dates come back empty.
Dates saved_dates(const std::string& path) {
    auto root = xml_parse(ZipReader(TempDir::read(path)).read("meta.xml"));
    XmlElement* meta = root->find(xml_tag(NS_OFFICE, "meta"));
    EXPECT_TRUE(meta);
    if (!meta) return {};
    EXPECT_EQ(meta->find_all(xml_tag(NS_META, "creation-date")).size(), 1u);
    EXPECT_EQ(meta->find_all(xml_tag(NS_DC, "date")).size(), 1u);
    XmlElement* created = meta->find(xml_tag(NS_META, "creation-date"));
    XmlElement* changed = meta->find(xml_tag(NS_DC, "date"));
    return {created ? created->text : "", changed ? changed->text : ""};
}

TEST(OdtPackage, SavingOverAPackageKeepsTheDateItWasCreated) {
    // Nine fractional digits, unlike the 19-character stamps a save writes, so an equal string
    // after saving shows the date was kept as written rather than parsed and formatted again.
    const std::string old_date = "2015-06-01T10:20:30.123456789";
    struct Case {
        const char* what;
        std::optional<std::string> meta;  // none: no meta.xml
        bool keeps_old_date;
    };
    // An empty meta:creation-date counts as none, like a missing element or a missing meta.xml: in
    // each of these the first save writes its own time as the creation date.
    const Case cases[] = {
        {"with a creation date",
         meta_xml("<meta:creation-date>" + old_date + "</meta:creation-date><dc:date>2016-01-01T00:00:00</dc:date>"
                  "<dc:title>Kept</dc:title>"),
         true},
        {"creation date after other properties",
         meta_xml("<dc:title>Kept</dc:title><meta:creation-date>" + old_date + "</meta:creation-date>"), true},
        {"without a creation date", meta_xml("<dc:title>Kept</dc:title>"), false},
        {"with an empty creation date", meta_xml("<meta:creation-date/><dc:title>Kept</dc:title>"), false},
        {"without meta.xml", std::nullopt, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Member> members = {{"mimetype", MIMETYPE}, {"content.xml", content_xml("<text:p>x</text:p>")}};
        // Without meta.xml the package holds only mimetype and content.xml.
        if (c.meta) members.push_back({"meta.xml", *c.meta});
        const std::string path = dir.write("p.odt", package(members));
        write_odt({U"first save"}, path, path);
        const Dates first = saved_dates(path);
        // rfind from position 0 can only match at the start, so this holds exactly when dc:date
        // begins with "20", a cheap check that the save stamped a year and did not leave the date
        // empty.
        EXPECT_NE(first.changed.rfind("20", 0), std::string::npos);
        if (c.keeps_old_date) EXPECT_EQ(first.created, old_date);
        else EXPECT_EQ(first.created, first.changed);  // the time of this save
        // A later save keeps what the first one wrote.
        write_odt({U"second save"}, path, path);
        // Even where the first save invented the creation date, the second must keep it, so the
        // invented date becomes the lasting one.
        EXPECT_EQ(saved_dates(path).created, first.created);
    }
}

TEST(OdtPackage, ANewDocumentIsCreatedAtItsFirstSave) {
    TempDir dir;
    const std::string path = dir.file("new.odt");
    write_odt({U"one"}, path);
    const Dates first = saved_dates(path);
    EXPECT_EQ(first.created, first.changed);
    // Nineteen characters is a stamp of the form YYYY-MM-DDTHH:MM:SS, with no fraction and no
    // zone, as in 1999-12-31T23:59:59 below.
    EXPECT_EQ(first.created.size(), 19u);
    // Its creation date, made older by hand, is what later saves keep.
    ZipReader z(TempDir::read(path));
    std::string meta = z.read("meta.xml");
    meta.replace(meta.find(first.created), first.created.size(), "1999-12-31T23:59:59");
    std::vector<Member> members;
    // Copies every member by name, in the order the archive lists them, replacing only meta.xml
    // with the edited text.
    for (const ZipEntry& e : z.entries()) members.push_back({e.name, e.name == "meta.xml" ? meta : z.read(e)});
    dir.write("new.odt", package(members));
    // A save over the edited package must carry the hand-set creation date forward instead of
    // stamping the time of this save.
    write_odt({U"two"}, path, path);
    EXPECT_EQ(saved_dates(path).created, "1999-12-31T23:59:59");
}

// What LibreOffice shows of a file holding two packages (the last member of a
// doubled name, the archive that closes the file) is what opens, and a save
// writes that document alone as one package.
TEST(OdtPackage, TwoPackagesInOneFileOpenAsLibreOfficeShowsThemAndSaveAsOne) {
    TempDir dir;
    const std::string first = content_xml("<text:p>1</text:p>"), second = content_xml("<text:p>2</text:p>");
    const std::string mimetype = "application/vnd.oasis.opendocument.text";
    // Both cases hold a content.xml with "1" and then one with "2": in the first a name repeats
    // inside one archive, in the second a whole archive follows the first, whose styles.xml must
    // then not reach the saved package.
    const std::pair<const char*, std::string> cases[] = {
        {"doubled content.xml",
         package({{"mimetype", mimetype}, {"content.xml", first}, {"content.xml", second}})},
        {"two packages back to back",
         package({{"mimetype", mimetype}, {"content.xml", first}, {"styles.xml", styles_xml("")}}) +
             package({{"mimetype", mimetype}, {"content.xml", second}})},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const std::string path = dir.write("two.odt", bytes);
        DocumentContent d = read_odt(path);
        // The later member wins in both cases.
        EXPECT_EQ(d.lines, std::vector<Text>{U"2"});
        write_odt(d.lines, path, path);
        const std::string saved = TempDir::read(path);
        ZipReader z(saved);
        std::vector<std::string> names;
        for (const ZipEntry& e : z.entries()) names.push_back(e.name);
        // Exactly these four members in this order: the first package's styles.xml is not carried
        // over, while the manifest and meta.xml are written by the save.
        EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "META-INF/manifest.xml", "content.xml", "meta.xml"}));
        // find returns the first match, so equality with size - 22 means the signature occurs only
        // in the final record and no end record from the earlier archive survived.
        EXPECT_EQ(saved.find("PK\5\6"), saved.size() - 22);  // one archive, one end record
        EXPECT_EQ(read_odt(path).lines, std::vector<Text>{U"2"});
    }
}

}  // namespace
