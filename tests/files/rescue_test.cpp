#include "../core/editor_fixture.h"
#include "../support/as_nobody.h"
#include "files/rescue.h"
#include "formats/odt.h"
#include "formats/plain_text.h"
#include "platform/fs.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <climits>

namespace {

void set_mtime(const std::string& path, time_t when) {
    struct utimbuf times{when, when};
    ::utime(path.c_str(), &times);
}

TEST(RescueNames, SaveGoesBeforeTheExtension) {
    struct Case {
        std::optional<std::string> filepath;
        int n;
        std::string want;
    } cases[] = {
        {"/d/novel.odt", 0, "novel.save.odt"},
        {"/d/notes.txt", 0, "notes.save.txt"},
        {"/d/notes.txt", 1, "notes.save.1.txt"},
        {"/d/NOTES.TXT", 2, "NOTES.save.2.TXT"},
        {"/d/script.fountain", 0, "script.save.fountain"},
        // Other names are saved as ODT, and so rescued.
        {"/d/novel", 0, "novel.save.odt"},
        {"/d/report.doc", 0, "report.doc.save.odt"},
        {"/d/chapter.txt.odt", 0, "chapter.txt.save.odt"},
        {"/d/.txt", 0, ".txt.save.odt"},
        {std::nullopt, 0, "inkwren.save.odt"},
        {"", 3, "inkwren.save.3.odt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rescue_file_name(rescue_saved_name(c.filepath), c.n), c.want) << c.filepath.value_or("(none)");
    }
}

TEST(RescueNames, LongNamesStillFitTheFileNameLimit) {
    std::string stem;
    while (stem.size() < 252) stem += "é";  // two bytes each: the cut must not split one
    std::string name = rescue_file_name(stem + ".odt", 12);
    EXPECT_LE(name.size(), static_cast<size_t>(NAME_MAX));
    EXPECT_EQ(name.substr(name.size() - 12), ".save.12.odt");
    EXPECT_NO_THROW(utf8_decode(name));
}

TEST(RescueFiles, TakenNamesAreNeverOverwritten) {
    TempDir dir, home;
    const std::string doc = dir.write("novel.odt", "original");
    dir.write("novel.save.odt", "older rescue");
    ASSERT_EQ(::symlink("/nonexistent/target", dir.file("novel.save.1.odt").c_str()), 0);
    EXPECT_EQ(reserve_rescue_file(doc, home.path()), dir.file("novel.save.2.odt"));
    EXPECT_EQ(reserve_rescue_file(doc, home.path()), dir.file("novel.save.3.odt"));
    EXPECT_EQ(TempDir::read(dir.file("novel.save.odt")), "older rescue");
    EXPECT_EQ(TempDir::read(doc), "original");
}

TEST(RescueFiles, UnnamedDocumentGoesToTheCurrentDirectory) {
    TempDir dir, home;
    char* old = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    std::string path = reserve_rescue_file(std::nullopt, home.path());
    ASSERT_EQ(::chdir(old), 0);
    free(old);
    EXPECT_EQ(path, dir.file("inkwren.save.odt"));
}

TEST(RescueFiles, DirectoryThatTakesNoFileFallsBackToHome) {
    TempDir home;
    EXPECT_EQ(reserve_rescue_file(std::string("/nonexistent/dir/novel.odt"), home.path()),
              home.file("novel.save.odt"));
    EXPECT_THROW(reserve_rescue_file(std::string("/nonexistent/dir/novel.odt"), std::nullopt), FsError);
}

// A directory the user may not write: only a user other than root sees it.
TEST(RescueFiles, UnwritableDirectoryFallsBackToHome) {
    TempDir dir, home;
    const std::string doc = dir.write("notes.txt", "text");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(home.path().c_str(), 0777);
    ::chmod(doc.c_str(), 0444);  // a read-only document is rescued all the same
    DocumentContent content;
    content.lines = {U"rescued"};
    auto failure = run_as_ordinary_user([&]() -> std::string {
        try {
            std::string got = write_rescue_file(content, doc, home.path());
            if (got != home.file("notes.save.txt")) return "rescue file at " + got;
            return TempDir::read(got) == "rescued" ? "" : "rescue file holds " + TempDir::read(got);
        } catch (const std::exception& e) {
            return e.what();
        }
    });
    if (!failure) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(*failure, "");
}

TEST(RescueFiles, WrittenWithTheDocumentsFormatAndPermissions) {
    TempDir dir, home;
    const std::string txt = dir.write("notes.txt", "old");
    ::chmod(txt.c_str(), 0600);
    DocumentContent doc;
    doc.lines = {U"first", U"second"};
    doc.fmt_lines = {SpanList(), SpanList()};
    std::string path = write_rescue_file(doc, txt, home.path());
    EXPECT_EQ(path, dir.file("notes.save.txt"));
    EXPECT_EQ(TempDir::read(path), "first\nsecond");
    EXPECT_EQ(TempDir::read(txt), "old");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    doc.fmt_lines = {SpanList{FormatSpan{0, 5, FMT_BOLD}}, SpanList()};
    doc.pagebreak_lines = {1};
    path = write_rescue_file(doc, dir.file("novel.odt"), home.path());
    EXPECT_EQ(path, dir.file("novel.save.odt"));
    DocumentContent back = read_odt(path);
    EXPECT_EQ(back.lines, doc.lines);
    EXPECT_EQ(back.fmt_lines, doc.fmt_lines);
    EXPECT_EQ(back.pagebreak_lines, doc.pagebreak_lines);
    EXPECT_FALSE(path_exists(dir.file("novel.odt")));
}

TEST(RescueFiles, FoundOnlyWhenNewerThanTheDocument) {
    TempDir dir;
    const std::string doc = dir.write("novel.odt", "x");
    EXPECT_EQ(find_rescue_file(doc), std::nullopt);
    dir.write("novel.save.odt", "r0");
    dir.write("novel.save.1.odt", "r1");
    set_mtime(doc, 2000000000);
    set_mtime(dir.file("novel.save.odt"), 1000000000);
    set_mtime(dir.file("novel.save.1.odt"), 1000000000);
    EXPECT_EQ(find_rescue_file(doc), std::nullopt);
    set_mtime(dir.file("novel.save.1.odt"), 2000000100);
    EXPECT_EQ(find_rescue_file(doc), dir.file("novel.save.1.odt"));
    // A document that is not on disk: any rescue beside its name counts.
    EXPECT_EQ(find_rescue_file(dir.file("novel")), dir.file("novel.save.1.odt"));
}

// A document whose folder took no file was rescued into the home: the next
// start looks there too.
TEST(RescueFiles, FoundInTheHomeToo) {
    TempDir dir, home;
    const std::string doc = dir.write("notes.txt", "x");
    set_mtime(doc, 1000000000);
    home.write("notes.save.txt", "rescued");
    EXPECT_EQ(find_rescue_file(doc), std::nullopt);
    EXPECT_EQ(find_rescue_file(doc, home.path()), home.file("notes.save.txt"));
}

class RescueStartTest : public EditorTest {};

TEST_F(RescueStartTest, NextStartSaysSoWithoutOpeningIt) {
    TempDir dir;
    const std::string doc = dir.write("notes.txt", "mine");
    set_mtime(doc, 1000000000);
    dir.write("notes.save.txt", "rescued");
    Editor& e = make(doc);
    EXPECT_EQ(msg(), "Rescue file found: notes.save.txt");
    EXPECT_EQ(line(0), "mine");
    EXPECT_EQ(e.filepath, doc);
}

}  // namespace
