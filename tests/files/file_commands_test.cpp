#include "../core/editor_fixture.h"
#include "../support/as_nobody.h"
#include "../support/writers.h"
#include "tables/keycodes.h"
#include "files/paths.h"
#include "formats/odt.h"
#include "formats/zip.h"
#include "platform/fs.h"
#include "platform/key_reader.h"
#include "layout/cells.h"
#include "tables/keycodes.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ctime>

namespace {

const char ESC = 27;

// The browser's title bar at 80 columns: a long folder name is cut.
Text title_bar(const std::string& title, const std::string& folder) {
    return fit_cells(T(" " + title + ": " + folder), 80);
}

// A fixed modification time, so the browser's date column is predictable.
void set_mtime(const std::string& path, int year, int mon, int day, int hour, int min) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_isdst = -1;
    struct utimbuf times;
    times.actime = times.modtime = mktime(&t);
    utime(path.c_str(), &times);
}

class FilesTest : public EditorTest {
protected:
    TempDir docs;

    // Runs the browser over the scripted keys; the screen keeps its last pass.
    std::optional<std::string> browse(const Text& title, bool save_mode) {
        return ed->_file_browser(title, save_mode);
    }
};

TEST_F(FilesTest, BrowserScreenAtEightyColumns) {
    std::string small = docs.write("notes.txt", std::string(1280, 'x'));
    set_mtime(small, 2026, 3, 4, 5, 6);
    mkdir(docs.file("Drafts").c_str(), 0755);
    set_mtime(docs.file("Drafts"), 2025, 12, 31, 23, 59);
    docs.write("ignored.doc", "x");
    make(docs.file("current.odt"));

    screen.push_key(ESC);
    EXPECT_EQ(browse(U"Open", false), std::nullopt);

    EXPECT_EQ(screen.row_text(0), title_bar("Open", docs.path()));
    EXPECT_EQ(screen.cell(0, 0).attr & ATTR_PAIR_MASK, color_pair(PAIR_BAR));
    EXPECT_EQ(screen.row_trimmed(1), ">  ../");
    EXPECT_EQ(screen.cell(1, 0).attr & ATTR_PAIR_MASK, color_pair(PAIR_HIGHLIGHT));
    EXPECT_EQ(screen.row_trimmed(2), "   Drafts/" + std::string(50 - 7, ' ') + "  " + std::string(7, ' ') +
                                         "  2025-12-31 23:59");
    EXPECT_EQ(screen.row_trimmed(3),
              "   notes.txt" + std::string(50 - 9, ' ') + "     1.2K  2026-03-04 05:06");
    EXPECT_EQ(screen.row_trimmed(4), "");
    EXPECT_EQ(screen.row_trimmed(23), " ↑↓ move   Enter/→ open   ←/Bksp parent   ESC cancel");
    EXPECT_EQ(screen.cursor_visibility(), 0);
}

// File names go through the same cell rules as the text: no control
// character, line feed or direction override reaches the terminal, wide
// characters take their two cells, and the size and date columns stay put.
TEST_F(FilesTest, BrowserDrawsAnyFileNameInItsCells) {
    std::string long_name;
    for (int i = 0; i < 30; ++i) long_name += "語";
    const std::vector<std::pair<std::string, Text>> names = {
        {"日本.txt", U"日本.txt"},
        {"a\nb.txt", U"a\u240ab.txt"},
        {"evil\u202etxt.md", U"eviltxt.md"},
        {"tab\there.md", U"tab here.md"},
        {"esc\x1b[31m.txt", U"esc\u241b[31m.txt"},
        {"Cafe\u0301.txt", U"Cafe\u0301.txt"},
        {long_name + ".txt", Text(24, U'語') + U" …"},
    };
    std::set<Text> want;
    for (const auto& [name, shown] : names) {
        set_mtime(docs.write(name, "x"), 2026, 3, 4, 5, 6);
        Text label = shown + Text(static_cast<size_t>(std::max(0, 50 - text_cells(shown))), U' ');
        want.insert(U"   " + label + U"       1B  2026-03-04 05:06");  // 80 cells
    }

    make(docs.file("new.txt"));
    screen.push_key(ESC);
    EXPECT_EQ(browse(U"Open", false), std::nullopt);

    std::set<Text> rows;
    for (int y = 2; y < 2 + static_cast<int>(names.size()); ++y) {
        const Text row = screen.row_text(y);
        for (char32_t c : row) EXPECT_TRUE(c >= 0x20 && !(c >= 0x202a && c <= 0x202e)) << y;
        rows.insert(row);
    }
    EXPECT_EQ(rows, want);
}

TEST_F(FilesTest, TypeAheadJumpsAndBackspaceGoesUp) {
    std::string sub = docs.file("letters");
    mkdir(sub.c_str(), 0755);
    mkdir((sub + "/Drafts").c_str(), 0755);
    docs.write("letters/diary.txt", "");
    docs.write("letters/Dossier.odt", "");
    make(sub + "/x.odt");

    // d -> Drafts, i -> diary.txt, x -> no match, then Backspace twice, then a
    // third Backspace goes up and re-selects "letters"; Enter opens it again.
    screen.push_keys("dix");
    screen.push_key(127);
    screen.push_key(ESC);
    EXPECT_EQ(browse(U"Open", false), std::nullopt);
    EXPECT_EQ(screen.row_trimmed(23), " Filter: d_");
    EXPECT_EQ(screen.row(3).substr(0, 12), ">  diary.txt");

    screen.push_keys("d");
    screen.push_key(127);
    screen.push_key(127);
    screen.push_key(ESC);
    EXPECT_EQ(browse(U"Open", false), std::nullopt);
    EXPECT_EQ(screen.row_text(0), title_bar("Open", docs.path()));
    EXPECT_EQ(screen.row(2).substr(0, 11), ">  letters/");

    // Enter on a file in open mode returns its full path.
    screen.push_keys("dia\r");
    EXPECT_EQ(browse(U"Open", false), sub + "/diary.txt");
}

// The browser keeps its directory, selection and filter through signals and
// resizes, draws itself at the new size, and ends on a lost terminal.
TEST_F(FilesTest, BrowserSurvivesResizesAndSignals) {
    docs.write("a.txt", "");
    docs.write("b.txt", "");
    docs.write("c.txt", "");
    make(docs.file("x.odt"));
    screen.push_key(KEY_DOWN);
    screen.push_interrupt();
    screen.push_resize(10, 50);
    screen.push_keys("c");
    screen.push_interrupt();
    screen.push_key(KEY_UP);
    screen.push_keys("\r");
    EXPECT_EQ(browse(U"Open", false), docs.file("b.txt"));
    EXPECT_EQ(static_cast<int>(screen.row_text(9).size()), 50);

    screen.push_resize(12, 40);
    screen.end_input();
    EXPECT_THROW(browse(U"Open", false), TerminalLost);
}

TEST_F(FilesTest, FilenameFieldTakesUtf8AndTrims) {
    make(docs.file("x.odt"));
    screen.push_keys("  caf");
    screen.push_key(0xC3);
    screen.push_key(0xA9);
    screen.push_keys(" \r");
    EXPECT_EQ(browse(U"Save As", true), docs.path() + "/café");

    // A blank name keeps the browser open; a name beginning with "/" is taken as it is.
    screen.push_keys("   \r");
    screen.push_key(ESC);
    EXPECT_EQ(browse(U"Save As", true), std::nullopt);
    screen.push_keys("/abs/name.txt\r");
    EXPECT_EQ(browse(U"Save As", true), "/abs/name.txt");
}

TEST_F(FilesTest, SaveChoosesFormatAndNameByExtension) {
    struct Case {
        const char* typed;
        const char* written;
        const char* message;
    };
    const Case cases[] = {
        {"notes.TXT", "notes.TXT", "Saved (TXT): notes.TXT"},
        {"report", "report.odt", "Saved (ODT): report.odt"},
        {"report.ODT", "report.ODT", "Saved (ODT): report.ODT"},
        {"Notes.DOC", "Notes.DOC.odt", "Unknown extension '.doc' — saved as ODT: Notes.DOC.odt"},
        {".md", ".md.odt", "Saved (ODT): .md.odt"},
        {"play.fountain", "play.fountain", "Saved (FOUNTAIN): play.fountain"},
    };
    for (const Case& c : cases) {
        make();
        set_lines({"hello"});
        ed->modified = true;
        std::string typed = docs.file(c.typed);
        screen.push_text(T(typed));
        screen.push_key('\r');
        ed->do_save();
        EXPECT_EQ(msg(), c.message) << c.typed;
        EXPECT_EQ(ed->filepath, docs.file(c.written)) << c.typed;
        EXPECT_FALSE(ed->modified);
        EXPECT_TRUE(path_exists(docs.file(c.written))) << c.typed;
    }
    EXPECT_EQ(TempDir::read(docs.file("notes.TXT")), "hello");
}

TEST_F(FilesTest, FormattingQuestionComesBeforeOverwrite) {
    std::string target = docs.write("old.txt", "keep me");
    make();
    set_lines({"bold"});
    ed->fmt_lines[0] = {{0, 4, FMT_BOLD}};
    ed->modified = true;

    // "n" to the formatting question: no overwrite question, nothing written.
    screen.push_text(T(target));
    screen.push_keys("\rn");
    ed->do_save();
    EXPECT_EQ(msg(), "Save cancelled.");
    EXPECT_EQ(screen.pending_keys(), 0u);
    EXPECT_EQ(TempDir::read(target), "keep me");

    // "y" then "y": formatting lost, file overwritten.
    screen.push_text(T(target));
    screen.push_keys("\ryy");
    ed->do_save();
    EXPECT_EQ(msg(), "Saved (TXT): old.txt");
    EXPECT_EQ(TempDir::read(target), "bold");
}

TEST_F(FilesTest, OverwriteQuestionComparesFilesNotPathTexts) {
    std::string current = docs.write("cur.txt", "old");
    docs.write("other.txt", "other");
    ASSERT_EQ(::link(current.c_str(), docs.file("hard.txt").c_str()), 0);
    make(current);
    set_lines({"new"});

    // The same file under other names: no question. (A symbolic link to it is
    // asked about: see QuestionsOverALinkSayWhereItLeads.)
    for (const std::string& same : {docs.path() + "/./cur.txt", docs.path() + "/../" +
                                        last_component(docs.path()) + "/cur.txt", docs.file("hard.txt")}) {
        ed->_save_to(same);
        EXPECT_EQ(msg().rfind("Saved (TXT)", 0), 0u) << same;
    }
    // Another file: asked, and "n" keeps it.
    screen.push_keys("n");
    ed->_save_to(docs.file("other.txt"));
    EXPECT_EQ(msg(), "Save cancelled.");
    EXPECT_EQ(TempDir::read(docs.file("other.txt")), "other");
}

TEST_F(FilesTest, FailedWriteLeavesTheOldFileAndModified) {
    std::string path = docs.write("keep.txt", "original");
    make(path);
    set_lines({"changed"});
    ed->modified = true;
    set_atomic_write_failure_for_tests("No space left on device");
    ed->do_save();
    set_atomic_write_failure_for_tests("");
    EXPECT_EQ(msg().rfind("Save error: ", 0), 0u) << msg();
    EXPECT_TRUE(ed->modified);
    EXPECT_EQ(TempDir::read(path), "original");
}

TEST_F(FilesTest, SaveRefusesWhatIsNotARegularFile) {
    for (const char* name : {"pipe.txt", "pipe.odt"}) {
        std::string fifo = docs.file(name);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        // Opened at start, it could not be read; the save asks and is refused.
        make(fifo);
        EXPECT_EQ(msg(), "Error opening file: Not a regular file: " + fifo);
        set_lines({"typed"});
        ed->modified = true;
        screen.push_keys("y");
        ed->do_save();
        EXPECT_EQ(msg(), "Save error: Not a regular file: " + fifo) << name;
        EXPECT_TRUE(ed->modified);
        struct stat st {};
        ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
    }
}

TEST_F(FilesTest, SaveAsAnOrdinaryUserRespectsPermissions) {
    const OrdinaryUser u = ordinary_user();
    TempDirForOrdinaryUser theirs;
    std::string readonly = theirs.write("readonly.txt", "keep");
    std::string writable = theirs.write("writable.txt", "old");
    if (::geteuid() == 0) {
        for (const std::string& p : {theirs.path(), readonly, writable}) ASSERT_EQ(::chown(p.c_str(), u.uid, u.gid), 0);
    }
    ::chmod(readonly.c_str(), 0444);
    make(readonly);
    set_lines({"changed"});
    ed->modified = true;
    auto failure = run_as_ordinary_user([&]() -> std::string {
        std::string out;
        ed->do_save();
        if (msg() != "Save error: Permission denied: " + readonly) out += "read-only file: " + msg() + "\n";
        if (!ed->modified) out += "read-only file: modified was cleared\n";
        screen.push_keys("y");
        ed->_save_to(writable);
        if (msg() != "Saved (TXT): writable.txt") out += "writable file: " + msg() + "\n";
        return out;
    });
    if (!failure) GTEST_SKIP() << "cannot drop privileges to an ordinary user here";
    EXPECT_EQ(*failure, "");
    EXPECT_EQ(TempDir::read(readonly), "keep");
    EXPECT_EQ(TempDir::read(writable), "changed");
}

TEST_F(FilesTest, SaveAsWritesTheChosenFileWhateverItsName) {
    const std::string raw = "caf\xe9.txt";  // Latin-1, not UTF-8
    std::string chosen = docs.write(raw, "old");
    make(docs.file("doc.txt"));
    set_lines({"new"});
    // Tab to the list, down past "..", Enter takes the name, Enter saves, y overwrites.
    screen.push_key(9);
    screen.push_key(KEY_DOWN);
    screen.push_keys("\r\ry");
    ed->do_save_as();
    EXPECT_EQ(msg(), "Saved (TXT): caf\xef\xbf\xbd.txt");
    EXPECT_EQ(ed->filepath, chosen);
    EXPECT_EQ(TempDir::read(chosen), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(docs.path()), {}), 1);
}

TEST_F(FilesTest, UnreadableStartFileAsksBeforeTheFirstSave) {
    std::string path = docs.write("broken.odt", "not a zip");
    make(path);
    EXPECT_EQ(msg().rfind("Error opening file: ", 0), 0u);
    screen.push_keys("n");
    ed->do_save();
    EXPECT_EQ(msg(), "Save cancelled.");
    EXPECT_EQ(TempDir::read(path), "not a zip");
    screen.push_keys("y");
    ed->do_save();
    EXPECT_EQ(msg(), "Saved (ODT): broken.odt");
    ed->do_save();  // asked once only
    EXPECT_EQ(msg(), "Saved (ODT): broken.odt");
    EXPECT_EQ(read_odt(path).lines, std::vector<Text>{Text()});
}

std::string fixture(const std::string& name) {
    return std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/../fixtures/odt/" + name;
}

TEST_F(FilesTest, SavingOverContentFromElsewhereAsksFirst) {
    struct Case {
        const char* fixture;
        const char* question;
    };
    const Case cases[] = {
        {"lost-image.odt", "Images will be lost. Save anyway? [y/n]"},
        {"lost-table.odt", "Tables will be lost. Save anyway? [y/n]"},
        {"lost-list.odt", "Lists will be lost. Save anyway? [y/n]"},
        {"lost-note.odt", "Footnotes will be lost. Save anyway? [y/n]"},
        {"lo-rich.odt", "Tables, lists, headings will be lost. Save anyway? [y/n]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string path = docs.write(c.fixture, TempDir::read(fixture(c.fixture)));
        const std::string original = TempDir::read(path);
        make(path);
        EXPECT_EQ(msg(), std::string("Opened: ") + c.fixture);
        set_lines({"edited"});
        ed->modified = true;

        // "n" and ESC leave the file as it was.
        for (int key : {int('n'), int(ESC)}) {
            screen.push_key(key);
            ed->do_save();
            EXPECT_EQ(msg(), "Save cancelled.");
            EXPECT_NE(screen.dump().find(c.question), std::string::npos) << screen.dump();
            EXPECT_EQ(TempDir::read(path), original);
            EXPECT_TRUE(ed->modified);
        }
        // "y" saves; the next save does not ask again.
        screen.push_keys("y");
        ed->do_save();
        EXPECT_EQ(msg(), std::string("Saved (ODT): ") + c.fixture);
        EXPECT_EQ(read_odt(path).lines, std::vector<Text>{U"edited"});
        ed->do_save();
        EXPECT_EQ(msg(), std::string("Saved (ODT): ") + c.fixture);
        EXPECT_EQ(screen.pending_keys(), 0u);
    }
}

TEST_F(FilesTest, LostContentQuestionComesFirstAndNewFilesNeverAsk) {
    std::string path = docs.write("table.odt", TempDir::read(fixture("lost-table.odt")));
    const std::string original = TempDir::read(path);
    std::string other = docs.write("other.txt", "other");
    make(path);

    // Save As to a new name: no question, and none for later saves to it.
    ed->_save_to(docs.file("copy.odt"));
    EXPECT_EQ(msg(), "Saved (ODT): copy.odt");
    ed->_save_to(docs.file("copy.odt"));
    EXPECT_EQ(msg(), "Saved (ODT): copy.odt");
    EXPECT_EQ(screen.pending_keys(), 0u);

    // Back over the original: asked again, before the overwrite question.
    screen.push_keys("yn");
    ed->_save_to(path);
    EXPECT_EQ(msg(), "Save cancelled.");
    EXPECT_NE(screen.dump().find("'table.odt' already exists. Overwrite?"), std::string::npos);
    EXPECT_EQ(TempDir::read(path), original);

    // Plain text is the formatting question's matter, not this one's.
    screen.push_keys("y");
    ed->_save_to(other);
    EXPECT_EQ(msg(), "Saved (TXT): other.txt");

    // Many kinds: three at most, within 70 characters, then "and more".
    // (Asked over the copy, which holds none of its own.)
    const std::string copy = docs.file("copy.odt");
    ed->_lost_content = ~0u;
    screen.push_keys("n");
    ed->_save_to(copy);
    std::string box = screen.dump();
    // Hidden text stays and shows: what goes is its hiding.
    const std::string want = "Hiding of text, images and more will be lost. Save anyway? [y/n]";
    EXPECT_NE(box.find(want), std::string::npos) << box;
    ed->_lost_content = LOST_PAGE_STYLES | LOST_SECTIONS;
    screen.push_keys("n");
    ed->_save_to(copy);
    box = screen.dump();
    EXPECT_NE(box.find("Sections, page styles will be lost. Save anyway? [y/n]"), std::string::npos) << box;
    ed->_lost_content = LOST_CHANGES | LOST_TEXT_BOXES | LOST_OTHER | LOST_COMMENTS;
    screen.push_keys("n");
    ed->_save_to(copy);
    box = screen.dump();
    EXPECT_NE(box.find("Tracked changes, text boxes and more will be lost. Save anyway? [y/n]"), std::string::npos)
        << box;

    // Insert adds the kinds of the inserted file; Open replaces them.
    make(other);
    EXPECT_EQ(ed->_lost_content, 0u);
    screen.push_keys("t\r");
    ed->do_insert_document();
    EXPECT_EQ(ed->_lost_content, unsigned(LOST_TABLES)) << msg();
}

const char NON_UTF8_QUESTION[] = "Bytes that are not UTF-8 will be replaced. Save anyway? [y/n]";
// "café" in ISO-8859-1, a line feed and a CR LF kept as written today.
const std::string LATIN1 = "caf\xE9\r\nna\xEFve\n";

TEST_F(FilesTest, NonUtf8PlainTextAsksBeforeItsBytesAreReplaced) {
    std::string path = docs.write("latin1.txt", LATIN1);
    make(path);
    ASSERT_EQ(line(0), "caf\xEF\xBF\xBD");
    set_lines({"caf\xEF\xBF\xBD!", "na\xEF\xBF\xBDve"});
    ed->modified = true;

    // "n" and ESC keep the file byte for byte.
    for (int key : {int('n'), int(ESC)}) {
        screen.push_key(key);
        ed->do_save();
        EXPECT_EQ(msg(), "Save cancelled.");
        EXPECT_NE(screen.dump().find(NON_UTF8_QUESTION), std::string::npos) << screen.dump();
        EXPECT_EQ(TempDir::read(path), LATIN1);
        EXPECT_TRUE(ed->modified);
    }
    // "y" writes UTF-8 as every plain-text save does; later saves do not ask.
    screen.push_keys("y");
    ed->do_save();
    EXPECT_EQ(msg(), "Saved (TXT): latin1.txt");
    EXPECT_EQ(TempDir::read(path), "caf\xEF\xBF\xBD!\nna\xEF\xBF\xBDve");
    EXPECT_FALSE(ed->modified);
    ed->do_save();
    EXPECT_EQ(msg(), "Saved (TXT): latin1.txt");
    EXPECT_EQ(screen.pending_keys(), 0u);
    EXPECT_EQ(std::strlen(NON_UTF8_QUESTION), 61u);  // fits the box on 80 columns
}

TEST_F(FilesTest, NonUtf8QuestionOrderAndWhenItIsNotAsked) {
    std::string path = docs.write("latin1.txt", LATIN1);
    std::string utf8 = docs.write("utf8.txt", "caf\xC3\xA9\n");
    make(path);

    // After the formatting question, before the overwrite question.
    ed->pagebreak_lines = {1};
    screen.push_keys("n");
    ed->do_save();
    EXPECT_EQ(msg(), "Save cancelled.");
    EXPECT_NE(screen.dump().find("Formatting (bold/italic/page breaks) will be lost"), std::string::npos);
    EXPECT_EQ(screen.dump().find(NON_UTF8_QUESTION), std::string::npos);
    screen.push_keys("yn");
    ed->do_save();
    EXPECT_NE(screen.dump().find(NON_UTF8_QUESTION), std::string::npos) << screen.dump();
    EXPECT_EQ(TempDir::read(path), LATIN1);
    ed->pagebreak_lines.clear();

    // A new name never asks, nor do later saves to it.
    ed->_save_to(docs.file("copy.txt"));
    EXPECT_EQ(msg(), "Saved (TXT): copy.txt");
    ed->do_save();
    EXPECT_EQ(msg(), "Saved (TXT): copy.txt");
    EXPECT_EQ(screen.pending_keys(), 0u);
    // Back over the file that still holds those bytes: asked again, then the overwrite question.
    screen.push_keys("yn");
    ed->_save_to(path);
    EXPECT_EQ(msg(), "Save cancelled.");
    EXPECT_NE(screen.dump().find("'latin1.txt' already exists. Overwrite?"), std::string::npos) << screen.dump();
    EXPECT_EQ(TempDir::read(path), LATIN1);

    // Open replaces what is remembered; Insert never asks for the document's own file.
    screen.push_keys("u\r");
    ed->do_open();
    EXPECT_EQ(msg(), "Opened: utf8.txt");
    EXPECT_FALSE(ed->_non_utf8_file);
    screen.push_keys("l\r");
    ed->do_insert_document();
    EXPECT_EQ(msg(), "Inserted 2 lines from latin1.txt");
    EXPECT_FALSE(ed->_non_utf8_file);
    ed->do_save();
    EXPECT_EQ(msg(), "Saved (TXT): utf8.txt");
    screen.push_keys("l\r");
    ed->do_open();
    EXPECT_EQ(msg(), "Opened: latin1.txt");
    EXPECT_EQ(ed->_non_utf8_file, path);
    // Valid UTF-8, also with a byte-order mark, is nothing to ask about.
    for (const char* bytes : {"caf\xC3\xA9", "\xEF\xBB\xBFok\r\n", ""}) {
        make(docs.write("fine.txt", bytes));
        EXPECT_FALSE(ed->_non_utf8_file) << bytes;
    }
}

TEST_F(FilesTest, PasswordProtectedPackagesAreNamedWhereverTheyAreRead) {
    const std::string manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:"
        "opendocument:xmlns:manifest:1.0\"><manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\""
        "application/vnd.oasis.opendocument.text\"/><manifest:file-entry manifest:full-path=\"content.xml\" "
        "manifest:media-type=\"text/xml\"><manifest:encryption-data manifest:checksum=\"AA==\"/>"
        "</manifest:file-entry></manifest:manifest>";
    ZipWriter z;
    z.add_stored("mimetype", "application/vnd.oasis.opendocument.text");
    z.add_stored("content.xml", "\x01\x02 encrypted");
    z.add_deflated("META-INF/manifest.xml", manifest);
    const std::string bytes = z.finish();
    const std::string path = docs.write("secret.odt", bytes);
    const std::string error = std::string(ERROR_PASSWORD_PROTECTED);
    make(path);
    EXPECT_EQ(msg(), "Error opening file: " + error);
    docs.write("a.txt", "a");
    make(docs.file("a.txt"));
    screen.push_keys("s\r");
    ed->do_open();
    EXPECT_EQ(msg(), "Open error: " + error);
    screen.push_keys("s\r");
    ed->do_insert_document();
    EXPECT_EQ(msg(), "Insert error: " + error);
    EXPECT_EQ(TempDir::read(path), bytes);

    // Overwriting it, once agreed, writes a new package instead of failing.
    make(path);
    set_lines({"new"});
    screen.push_keys("y");
    ed->do_save();
    EXPECT_EQ(msg(), "Saved (ODT): secret.odt");
    EXPECT_EQ(read_odt(path).lines, std::vector<Text>{U"new"});
}

TEST_F(FilesTest, OpenAsksAboutUnsavedChanges) {
    std::string other = docs.write("other.txt", "from disk\n");
    std::string cur = docs.write("cur.txt", "x\n");
    make(cur);
    set_lines({"edited"});
    ed->modified = true;
    ed->_sel_anchor = Pos{5, 5};
    ed->_folded_chapters = {0};

    screen.push_keys("c");
    ed->do_open();
    EXPECT_EQ(msg(), "Open cancelled.");
    EXPECT_EQ(line(0), "edited");

    // "n": browser opens in the document's folder; choose other.txt.
    screen.push_keys("n");
    screen.push_keys("o\r");
    ed->do_open();
    EXPECT_EQ(msg(), "Opened: other.txt");
    EXPECT_EQ(line(0), "from disk");
    EXPECT_EQ(ed->filepath, other);
    EXPECT_FALSE(ed->modified);
    EXPECT_FALSE(ed->_sel_anchor);
    EXPECT_TRUE(ed->_folded_chapters.empty());
    EXPECT_TRUE(ed->_undo_stack.empty());

    // "y" saves first.
    set_lines({"saved first"});
    ed->modified = true;
    screen.push_keys("y");
    screen.push_key(ESC);
    ed->do_open();
    EXPECT_EQ(msg(), "Open cancelled.");
    EXPECT_EQ(TempDir::read(other), "saved first");
}

TEST_F(FilesTest, OpenRefusesAFifo) {
    std::string fifo = docs.file("pipe.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    make(docs.file("a.txt"));
    screen.push_keys("p\r");
    ed->do_open();
    EXPECT_EQ(msg().rfind("Open error: ", 0), 0u) << msg();
}

TEST_F(FilesTest, InsertSplicesAtTheCursorAsOneUndoStep) {
    docs.write("ab.txt", "ab\n");
    docs.write("three.txt", "a\nb\nc\n");
    docs.write("x.doc", "x");
    make(docs.file("doc.odt"));
    set_lines({"1234", "next"});
    ed->pagebreak_lines = {1};
    ed->cx = 2;

    screen.push_keys("ab\r");
    ed->do_insert_document();
    EXPECT_EQ(msg(), "Inserted 1 line from ab.txt");
    EXPECT_EQ(line(0), "12ab34");
    EXPECT_EQ(ed->cx, 4);
    EXPECT_TRUE(ed->modified);

    ed->do_undo();
    EXPECT_EQ(line(0), "1234");
    EXPECT_EQ(ed->cx, 2);

    screen.push_keys("t\r");
    ed->do_insert_document();
    EXPECT_EQ(msg(), "Inserted 3 lines from three.txt");
    ASSERT_EQ(ed->lines.size(), 4u);
    EXPECT_EQ(line(0), "12a");
    EXPECT_EQ(line(2), "c34");
    EXPECT_EQ(ed->cy, 2);
    EXPECT_EQ(ed->cx, 1);
    EXPECT_EQ(ed->pagebreak_lines, std::set<int>{3});
}

TEST_F(FilesTest, InsertKeepsSpansApart) {
    std::string src = docs.file("ital.odt");
    std::vector<SpanList> spans{{{0, 2, FMT_ITALIC}}};
    write_odt({T("ab")}, src, std::nullopt, &spans, nullptr);
    make(docs.file("doc.odt"));
    set_lines({"1234"});
    ed->fmt_lines[0] = {{0, 4, FMT_BOLD}};
    ed->cx = 2;
    screen.push_keys("i\r");
    ed->do_insert_document();
    EXPECT_EQ(line(0), "12ab34");
    EXPECT_EQ(ed->fmt_lines[0], (SpanList{{0, 2, FMT_BOLD}, {2, 4, FMT_ITALIC}, {4, 6, FMT_BOLD}}));
}

}  // namespace

namespace {

void append_to(const std::string& path, const std::string& more) {
    std::ofstream(path, std::ios::binary | std::ios::app) << more;
}

// Where a link leads, as the questions show it: resolved by the system.
std::string real(const std::string& path) { return std::filesystem::canonical(path).string(); }

std::string changed_question(const std::string& name, const std::string& link = "", bool new_link = true) {
    return "'" + name + "' was changed by another program since it was opened" +
           (link.empty() ? "" : (new_link ? " (it is now a link to " : " (a link to ") + real(link) + ")") +
           ". Overwrite? [y/n]";
}

// The screen's text with each run of white space made one space, so that a
// question wrapped onto rows of its own reads as one line.
std::string flat(const std::string& text) {
    std::string out;
    for (char ch : text) {
        const bool space = ch == ' ' || ch == '\n';
        if (space && !out.empty() && out.back() == ' ') continue;
        out += space ? ' ' : ch;
    }
    return out;
}

}  // namespace

// What another program did to the document's file since it was opened is
// never written over unasked: n and ESC leave their version, y writes ours.
TEST_F(FilesTest, SaveAsksWhenTheFileChangedSinceItWasOpened) {
    TempDir elsewhere;
    const std::string secret = elsewhere.write("secret", "root only");
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        std::string link;  // where the name now leads, when it is a link
    };
    const Case cases[] = {
        {"appended", [](const std::string& p) { append_to(p, "their line\n"); }, ""},
        {"replaced by rename", [this](const std::string& p) {
             docs.write("theirs.tmp", "mine\n");  // same size, another file
             ASSERT_EQ(::rename(docs.file("theirs.tmp").c_str(), p.c_str()), 0);
         }, ""},
        {"swapped for a link", [&secret](const std::string& p) {
             ::unlink(p.c_str());
             ASSERT_EQ(::symlink(secret.c_str(), p.c_str()), 0);
         }, secret},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = docs.write("notes.txt", "mine\n");
        make(path);
        // The whole question in view, however long the temporary folder's
        // path: the box cuts a word wider than its row.
        screen.resizeterm(24, static_cast<int>(std::max<size_t>(160, secret.size() + 20)));
        set_lines({"ours"});
        ed->modified = true;
        c.change(path);
        const std::string theirs = TempDir::read(path);
        for (int key : {int('n'), int(ESC)}) {
            screen.push_key(key);
            ed->do_save();
            EXPECT_EQ(msg(), "Save cancelled.");
            EXPECT_NE(flat(screen.dump()).find(changed_question("notes.txt", c.link)), std::string::npos)
                << screen.dump();
            EXPECT_EQ(TempDir::read(path), theirs);
            EXPECT_EQ(TempDir::read(secret), "root only");
            EXPECT_TRUE(ed->modified);
        }
        screen.push_keys("y");
        ed->do_save();
        EXPECT_EQ(msg(), "Saved (TXT): notes.txt");
        EXPECT_EQ(TempDir::read(path), "ours");
        EXPECT_FALSE(ed->modified);
        // What was written is known now: the next save does not ask.
        ed->do_save();
        EXPECT_EQ(msg(), "Saved (TXT): notes.txt");
        EXPECT_EQ(screen.pending_keys(), 0u);
        if (!c.link.empty()) {
            EXPECT_EQ(TempDir::read(secret), "ours");  // the answer y took the link
            elsewhere.write("secret", "root only");
        }
        ::unlink(path.c_str());
    }
}

// A file that is gone is saved as a new one; a dangling link is never
// followed to create one, whether the document was new or opened.
TEST_F(FilesTest, GoneFilesAreSavedAnewAndDanglingLinksRefused) {
    TempDir elsewhere;
    const std::string path = docs.write("notes.txt", "mine");
    make(path);
    set_lines({"ours"});
    ::unlink(path.c_str());
    ed->do_save();
    EXPECT_EQ(msg(), "Saved (TXT): notes.txt");
    EXPECT_EQ(TempDir::read(path), "ours");

    for (bool opened : {true, false}) {
        SCOPED_TRACE(opened ? "opened" : "new");
        const std::string name = docs.file(opened ? "old.txt" : "new.txt");
        if (opened) docs.write("old.txt", "mine");
        make(name);
        set_lines({"ours"});
        ed->modified = true;
        ::unlink(name.c_str());
        ASSERT_EQ(::symlink(elsewhere.file("planted").c_str(), name.c_str()), 0);
        ed->do_save();
        EXPECT_EQ(msg(), "Save error: " + name + " is a link to a file that does not exist: " +
                             std::filesystem::canonical(elsewhere.path()).string() + "/planted");
        EXPECT_FALSE(path_exists(elsewhere.file("planted")));
        EXPECT_TRUE(ed->modified);
        EXPECT_EQ(screen.pending_keys(), 0u);
    }
}

// A save over a link that fails names where the link leads and the real
// reason: /proc/self/status exists, and a link that comes back to itself is
// a loop, not a missing file. Nothing is asked, nothing written.
TEST_F(FilesTest, SaveErrorsOverALinkSayWhereItLeadsAndWhy) {
    ASSERT_EQ(::symlink("self.txt", docs.file("self.txt").c_str()), 0);
    ASSERT_EQ(::symlink("pong.txt", docs.file("ping.txt").c_str()), 0);
    ASSERT_EQ(::symlink("ping.txt", docs.file("pong.txt").c_str()), 0);
    const bool have_proc = ::access("/proc/self/status", R_OK) == 0;
    if (have_proc) {
        ASSERT_EQ(::symlink("/proc/self/status", docs.file("notes.txt").c_str()), 0);
    }
    struct Case {
        std::string name, error;
    };
    std::vector<Case> cases = {
        {"self.txt", docs.file("self.txt") + " is a link that leads back to itself"},
        {"pong.txt", docs.file("pong.txt") + " is a link that leads back to itself"},
    };
    // Root may open the kernel's file for writing; its folder makes no new
    // file to put in its place. Anyone else may not write it.
    if (have_proc) {
        cases.push_back({"notes.txt", std::string(::geteuid() == 0 ? "The folder takes no new files: "
                                                                   : "Permission denied: ") +
                                          docs.file("notes.txt") + " (a link to /proc/" +
                                          std::to_string(::getpid()) + "/status)"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(docs.file(c.name));
        set_lines({"ours"});
        ed->modified = true;
        ed->do_save();
        EXPECT_EQ(msg(), "Save error: " + c.error);
        EXPECT_TRUE(ed->modified);
        EXPECT_EQ(screen.pending_keys(), 0u);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(docs.path()), {}), have_proc ? 4 : 3);
}

// A document opened through a link is saved through it, unasked.
TEST_F(FilesTest, TheLinkADocumentWasOpenedThroughIsKept) {
    TempDir elsewhere;
    const std::string real = elsewhere.write("real.txt", "old");
    const std::string link = docs.file("link.txt");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    make(link);
    set_lines({"new"});
    for (int round = 0; round < 2; ++round) {
        ed->do_save();
        EXPECT_EQ(msg(), "Saved (TXT): link.txt");
    }
    EXPECT_EQ(TempDir::read(real), "new");
    struct stat st{};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(screen.pending_keys(), 0u);
}

// Every question about writing over a name that is a link says where the
// link leads, as the system resolves it (a ".." after a linked folder cannot
// pass for a file beside the link). A link to the open document is asked
// about like any other; y writes through it and keeps it a link.
TEST_F(FilesTest, QuestionsOverALinkSayWhereItLeads) {
    // Wide enough for the whole question on one row, however long TMPDIR is.
    auto in_view = [this](const std::string& question) {
        screen.resizeterm(24, std::max<int>(160, static_cast<int>(question.size()) + 20));
    };
    TempDir elsewhere;
    const std::string cur = docs.write("cur.txt", "old");
    const std::string secret = elsewhere.write("private.txt", "root only");
    docs.write("private.txt", "decoy");
    ASSERT_EQ(::mkdir(elsewhere.file("deep").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(elsewhere.file("deep").c_str(), docs.file("sub").c_str()), 0);
    struct Case {
        const char* name;
        std::string link_text;  // what the link holds
        std::string leads_to;
    };
    const Case cases[] = {
        {"to-open.txt", cur, cur},
        {"notes.txt", secret, secret},
        {"dotdot.txt", "sub/../private.txt", secret},
        {"chain.txt", "notes.txt", secret},
    };
    ASSERT_EQ(::symlink(secret.c_str(), docs.file("notes.txt").c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = docs.file(c.name);
        if (!std::filesystem::is_symlink(link)) {
            ASSERT_EQ(::symlink(c.link_text.c_str(), link.c_str()), 0);
        }
        const std::string before = TempDir::read(c.leads_to);
        const std::string question =
            "'" + std::string(c.name) + "' already exists (a link to " + real(c.leads_to) + "). Overwrite? [y/n]:";
        make(cur);
        in_view(question);
        set_lines({"new"});
        ed->modified = true;
        screen.push_keys("n");
        ed->_save_to(link);
        EXPECT_EQ(msg(), "Save cancelled.");
        EXPECT_NE(flat(screen.dump()).find(question), std::string::npos) << screen.dump();
        EXPECT_EQ(TempDir::read(c.leads_to), before);
        screen.push_keys("y");
        ed->_save_to(link);
        EXPECT_EQ(msg(), "Saved (TXT): " + std::string(c.name));
        EXPECT_EQ(TempDir::read(c.leads_to), "new");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(TempDir::read(docs.file("private.txt")), "decoy");
        elsewhere.write("private.txt", "root only");
        docs.write("cur.txt", "old");
    }
    // Under the document's own name, a link it was opened through that now
    // leads to a changed file: the question says where it leads.
    make(docs.file("notes.txt"));
    in_view(changed_question("notes.txt", secret, false));
    set_lines({"ours"});
    append_to(secret, "theirs\n");
    screen.push_keys("n");
    ed->do_save();
    EXPECT_NE(flat(screen.dump()).find(changed_question("notes.txt", secret, false)), std::string::npos)
        << screen.dump();
}

// A link to a long path: both questions that say where it leads shorten the
// path in the middle, its first component and last names kept, "…" where it
// was cut, so that the file that would be written is named on screen at any
// size, and again after a resize with the question up.
TEST_F(FilesTest, LinkQuestionsShowTheEndOfALongTarget) {
    std::string deep = docs.path();
    for (char c : std::string("LMNOP")) {
        deep += "/" + std::string(120, c);
        ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    }
    deep += "/0042";
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    deep += "/v.txt";
    std::ofstream(deep) << "theirs\n";
    const std::string end = real(deep);
    ASSERT_GE(end.size(), 650u);
    const std::string first = end.substr(0, end.find('/', 1));  // "/tmp", say
    const std::string link = docs.file("notes.txt");
    ASSERT_EQ(::symlink(deep.c_str(), link.c_str()), 0);

    struct Case {
        const char* name;
        bool changed;  // the document's own file, changed: the other question
        int rows, cols;
        std::optional<std::pair<int, int>> resized;  // with the question up
        std::string keeps;  // the end of the path that must show
    };
    const Case cases[] = {
        {"80x24", false, 24, 80, std::nullopt, "/0042/v.txt"},
        {"80x24 changed", true, 24, 80, std::nullopt, "/0042/v.txt"},
        {"80x24 resized to 40x15", false, 24, 80, std::pair{15, 40}, "/v.txt"},
        {"40x15 resized to 80x24", true, 15, 40, std::pair{24, 80}, "/0042/v.txt"},
        {"20x15", false, 15, 20, std::nullopt, "/v.txt"},
        {"80x5", false, 5, 80, std::nullopt, "/v.txt"},
        {"80x3, one row", false, 3, 80, std::nullopt, "/v.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.changed ? std::optional(link) : std::nullopt);
        if (c.changed) append_to(deep, "more\n");
        set_lines({"ours"});
        ed->modified = true;
        screen.resizeterm(c.rows, c.cols);
        if (c.resized) screen.push_resize(c.resized->first, c.resized->second);
        screen.push_keys("n");
        ed->_save_to(link);
        EXPECT_EQ(msg(), "Save cancelled.");
        const std::string shown = flat(screen.dump());
        const std::string head = c.changed ? "'notes.txt' was changed by another program since it was opened (a link to "
                                           : "'notes.txt' already exists (a link to ";
        const size_t from = shown.find(head);
        ASSERT_NE(from, std::string::npos) << screen.dump();
        const size_t to = shown.find(").", from);
        ASSERT_NE(to, std::string::npos) << screen.dump();
        EXPECT_NE(shown.find(" Overwrite? ", to), std::string::npos) << screen.dump();
        EXPECT_NE(shown.find("[y/n]", to), std::string::npos) << screen.dump();
        const std::string path = shown.substr(from + head.size(), to - from - head.size());
        // "/tmp/…/0042/v.txt": the first component, the cut marked once, then
        // the path's own end, ending in the file's name.
        const size_t cut = path.find("…");
        ASSERT_NE(cut, std::string::npos) << path;
        EXPECT_EQ(path.find("…", cut + 1), std::string::npos) << path;
        const std::string before = path.substr(0, cut), after = path.substr(cut + std::strlen("…"));
        EXPECT_TRUE(before.empty() || before == first + "/") << path;
        EXPECT_TRUE(end.size() >= after.size() && end.compare(end.size() - after.size(), after.size(), after) == 0)
            << path;
        EXPECT_TRUE(after.size() >= c.keeps.size() &&
                    after.compare(after.size() - c.keeps.size(), c.keeps.size(), c.keeps) == 0)
            << path;
        EXPECT_EQ(TempDir::read(deep), c.changed ? "theirs\nmore\n" : "theirs\n");
        std::ofstream(deep) << "theirs\n";
    }
}

// The content that a save would drop is counted in the file as it is now,
// not as it was when opened.
TEST_F(FilesTest, LostContentIsJudgedOnTheFileAsItIsNow) {
    const std::string path = docs.file("plain.odt");
    write_odt({U"plain"}, path);
    make(path);
    EXPECT_EQ(ed->_lost_content, 0u);
    set_lines({"ours"});
    // Another program adds a table (a rewrite, as office programs save).
    docs.write("theirs.odt", TempDir::read(fixture("lost-table.odt")));
    ASSERT_EQ(::rename(docs.file("theirs.odt").c_str(), path.c_str()), 0);
    const std::string theirs = TempDir::read(path);
    screen.resizeterm(24, 160);
    screen.push_keys("yn");
    ed->do_save();
    EXPECT_EQ(msg(), "Save cancelled.");
    EXPECT_NE(screen.dump().find(changed_question("plain.odt")), std::string::npos) << screen.dump();
    EXPECT_EQ(TempDir::read(path), theirs);
    // The first question was the lost content's.
    screen.push_keys("n");
    ed->do_save();
    EXPECT_NE(screen.dump().find("Tables will be lost. Save anyway? [y/n]"), std::string::npos) << screen.dump();
    EXPECT_EQ(TempDir::read(path), theirs);
    screen.push_keys("yy");
    ed->do_save();
    EXPECT_EQ(msg(), "Saved (ODT): plain.odt");
    EXPECT_EQ(read_odt(path).lost_content, 0u);
    ed->do_save();
    EXPECT_EQ(screen.pending_keys(), 0u);
}

// A save error names the document the user saved, whatever copy failed.
TEST_F(FilesTest, SaveErrorNamesTheDocumentNotTheRescueCopy) {
    const std::string path = docs.write("big.txt", "old");
    ASSERT_EQ(::link(path.c_str(), docs.file("big-link.txt").c_str()), 0);
    make(path);
    set_lines({"new"});
    set_write_step_hook_for_tests([](WriteStep s) {
        if (s == WriteStep::CopyComplete) throw FsError(std::string(std::strerror(EFBIG)) + ": /tmp/big.save.txt", EFBIG);
    });
    ed->do_save();
    set_write_step_hook_for_tests(nullptr);
    EXPECT_EQ(msg(), "Save error: " + std::string(std::strerror(EFBIG)) + ": " + path);
    EXPECT_EQ(TempDir::read(path), "old");
}
