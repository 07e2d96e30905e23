/*
 * Tests the path helpers against fixed expectations: parent, join and normalisation of path texts,
 * short size texts, directory listings, file identity and the notes shown for links. The listing,
 * identity and link cases build real directories, files and symlinks in a temporary directory and
 * check what the helpers read back from the file system.
 */
#include "files/paths.h"
#include "platform/utf8.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The parent of "/" stays "/", and a bare name has an empty parent. Normalising collapses "//",
// "." and "..", drops a trailing slash, keeps ".." at the root, and keeps a leading "//" as it
// stands.
TEST(Paths, ParentJoinAndNormalise) {
    EXPECT_EQ(parent_path("/a/b"), "/a");
    EXPECT_EQ(parent_path("/a"), "/");
    EXPECT_EQ(parent_path("/"), "/");
    EXPECT_EQ(parent_path("b.odt"), "");
    EXPECT_EQ(join_path("/", "x.txt"), "/x.txt");
    EXPECT_EQ(join_path("/srv/docs", "r.odt"), "/srv/docs/r.odt");
    EXPECT_EQ(absolute_normalised("/a//b/./c/../d/"), "/a/b/d");
    EXPECT_EQ(absolute_normalised("/../x"), "/x");
    EXPECT_EQ(absolute_normalised("//net/x"), "//net/x");
}

TEST(Paths, FileSizeTexts) {
    // A unit is chosen by the exact size before rounding, so 1048575 bytes read "1024.0K", not
    // "1.0M"; there is no unit above T. Halves go to the even digit: 1280 is 1.25K and reads
    // "1.2K", while 1792 is 1.75K and reads "1.8K".
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0B"},
        {1023, "1023B"},
        {1024, "1.0K"},
        {1280, "1.2K"},
        {1536, "1.5K"},
        {1792, "1.8K"},
        {1024ull * 1024 - 1, "1024.0K"},
        {1024ull * 1024, "1.0M"},
        {1024ull * 1024 * 1024 - 1, "1024.0M"},
        {1024ull * 1024 * 1024 * 1024, "1.0T"},
        {1024ull * 1024 * 1024 * 1024 * 1024, "1024.0T"},
    };
    for (const auto& [size, text] : cases) EXPECT_EQ(format_file_size(size), text) << size;
}

class ListingTest : public ::testing::Test {
protected:
    // Each file gets one byte, so its size text is "1B".
    void touch(const std::string& name) { std::ofstream(dir + "/" + name) << "x"; }
    TempDir tmp;
    // This initialiser works only because tmp is declared above dir and so is constructed first.
    std::string dir = tmp.path();
};

TEST_F(ListingTest, SortsDirectoriesFirstAndFiltersByExtension) {
    mkdir((dir + "/b").c_str(), 0755);
    mkdir((dir + "/A").c_str(), 0755);
    mkdir((dir + "/data.zip").c_str(), 0755);
    mkdir((dir + "/.config").c_str(), 0755);
    // Only files ending in ".odt", ".txt" or ".fountain", in any case, are listed. "odt" with no
    // dot, "x.odt.bak", "x.doc" and "README" are left out. Directories are never filtered, so
    // "data.zip/" stays.
    for (const char* f : {"c.txt", "B.odt", "REPORT.ODT", "x.doc", "odt", "x.odt.bak", "README", ".notes.txt",
                          "play.FOUNTAIN"}) {
        touch(f);
    }
    // A dangling link counts as a file by its name alone.
    symlink("/nonexistent/target", (dir + "/old.odt").c_str());

    auto names = [](const std::vector<BrowserEntry>& es) {
        std::string out;
        for (const auto& e : es) out += e.name + (e.is_dir ? "/" : "") + " ";
        return out;
    };
    auto hidden = list_directory(dir, true);
    // ".." comes first, then directories, then files, each sorted without regard to case. With
    // true, names starting with a dot are hidden.
    EXPECT_EQ(names(hidden), "../ A/ b/ data.zip/ B.odt c.txt old.odt play.FOUNTAIN REPORT.ODT ");
    // Index 0 is "..", 1 is "A/", 5 is "c.txt" and 6 is the dangling "old.odt"; directories have
    // no size text but do have a date.
    EXPECT_EQ(hidden[0].size_text, "");
    EXPECT_EQ(hidden[1].size_text, "");
    EXPECT_FALSE(hidden[1].date_text.empty());
    EXPECT_EQ(hidden[5].size_text, "1B");
    EXPECT_EQ(hidden[5].date_text.size(), 16u);
    EXPECT_EQ(hidden[6].date_text, "");  // dangling link: listed, not examinable

    auto shown = list_directory(dir, false);
    EXPECT_EQ(names(shown), "../ .config/ A/ b/ data.zip/ .notes.txt B.odt c.txt old.odt play.FOUNTAIN REPORT.ODT ");

    EXPECT_TRUE(list_directory(dir + "/missing", true).empty());
    // The root lists no ".." entry.
    EXPECT_EQ(list_directory("/", true).front().name == "..", false);
}

TEST_F(ListingTest, SameFileComparesFilesNotTexts) {
    touch("a.txt");
    touch("b.txt");
    symlink((dir + "/a.txt").c_str(), (dir + "/link.txt").c_str());
    // The second path goes up through ".." and back down, so its text differs but it names the
    // same file; a link to the file also counts as the same file.
    EXPECT_TRUE(same_existing_file(dir + "/a.txt", dir + "/../" + last_component(dir) + "/a.txt"));
    EXPECT_TRUE(same_existing_file(dir + "/a.txt", dir + "/link.txt"));
    EXPECT_FALSE(same_existing_file(dir + "/a.txt", dir + "/b.txt"));
    EXPECT_FALSE(same_existing_file(dir + "/a.txt", dir + "/missing.txt"));
}

// What the questions before a save say of a name that is a link: where it
// leads, as the system resolves it and whole (the question box shortens it),
// or why it leads to no file; a loop is called a loop.
TEST_F(ListingTest, LinkNoteSaysWhereALinkLeadsOrWhyNowhere) {
    namespace fs = std::filesystem;
    // Notes give resolved paths, so expectations use the canonical directory, except the one case
    // whose target cannot be reached.
    const std::string real = fs::canonical(dir).string();
    touch("plain.txt");
    // A 650-character path to a file.
    std::string deep = dir;
    // Five components of 120 characters each, with their slashes, add 605 characters.
    for (char c : std::string("LMNOP")) {
        deep += "/" + std::string(120, c);
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    deep += "/v.txt";
    std::ofstream(deep) << "x";
    const std::string deep_real = fs::canonical(deep).string();
    ASSERT_GE(deep_real.size(), 650u);
    struct Link {
        const char* name;
        std::string leads_to;
    };
    for (const Link& l : std::initializer_list<Link>{{"to-plain", "plain.txt"},
                                                     {"self", "self"},
                                                     {"ping", "pong"},
                                                     {"pong", "ping"},
                                                     {"into-loop", "ping"},
                                                     {"dangling", "./missing.txt"},
                                                     {"loopdir", "loopdir"},
                                                     {"through-loopdir", "loopdir/f.txt"},
                                                     {"long", deep}}) {
        ASSERT_EQ(symlink(l.leads_to.c_str(), (dir + "/" + l.name).c_str()), 0) << l.name;
    }
    // Longer than any chain the system follows.
    for (int i = 0; i < 45; ++i) {
        // The chain ends on plain.txt, so it is not a loop; it fails only because it is too long.
        const std::string next = i == 44 ? "plain.txt" : "chain" + std::to_string(i + 1);
        ASSERT_EQ(symlink(next.c_str(), (dir + "/chain" + std::to_string(i)).c_str()), 0);
    }
    const FileIdentity was_plain = file_identity(dir + "/plain.txt");
    struct Case {
        const char* name;
        const FileIdentity* known;
        std::string before, end, after;  // the note, its path where it has one
    };
    const Case cases[] = {
        {"plain.txt", nullptr, "", "", ""},
        {"to-plain", nullptr, " (a link to ", real + "/plain.txt", ")"},
        {"to-plain", &was_plain, " (it is now a link to ", real + "/plain.txt", ")"},
        {"self", nullptr, " (a link that leads back to itself)", "", ""},
        {"ping", nullptr, " (a link that leads back to itself)", "", ""},
        {"into-loop", nullptr, " (a link that leads into a loop of links)", "", ""},
        {"dangling", nullptr, " (a link to a file that does not exist: ", real + "/missing.txt", ")"},
        {"through-loopdir", nullptr, " (a link to ", dir + "/loopdir/f.txt",
         ", which cannot be reached (Too many levels of symbolic links))"},
        {"long", nullptr, " (a link to ", deep_real, ")"},
        {"chain0", nullptr, " (a link that cannot be followed (Too many levels of symbolic links))", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkNote note = link_note(file_identity(dir + "/" + c.name), c.known);
        EXPECT_EQ(utf8_encode(note.text), c.before + c.end + c.after);
        // Positions and lengths count decoded characters, not UTF-8 bytes; with no path the length
        // is 0.
        EXPECT_EQ(note.path.len, utf8_decode_replace(c.end).size());
        if (!c.end.empty()) {
            EXPECT_EQ(note.path.pos, utf8_decode_replace(c.before).size());
        }
    }
}
