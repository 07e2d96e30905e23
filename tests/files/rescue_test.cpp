#include "../core/editor_fixture.h"
#include "../support/as_nobody.h"
#include "../support/limited_child.h"
#include "files/rescue.h"
#include "formats/odt.h"
#include "formats/plain_text.h"
#include "platform/fs.h"
#include "support/rescue_places.h"
#include "support/writers.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <climits>
#include <fstream>
#include <filesystem>
#include <functional>

namespace {

void write_file(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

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

DocumentContent text_of(std::vector<Text> lines) {
    DocumentContent doc;
    doc.fmt_lines.assign(lines.size(), SpanList());
    doc.lines = std::move(lines);
    return doc;
}

size_t entries_in(const std::string& dir) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                             std::filesystem::directory_iterator()));
}

// Entries less the hidden temporary a kill may leave where files cannot be
// made without a name (the next save of that name removes it).
size_t entries_besides_temporaries(const std::string& dir) {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp-") == std::string::npos) ++n;
    return n;
}

// Every case runs twice: with files made complete without a name, and the
// way of file systems that have none (a temporary name, linked).
struct RescueFiles : ::testing::TestWithParam<bool> {
    RescuePlaces places;
    const TempDir& home = places.home;
    void SetUp() override { set_unnamed_files_for_tests(GetParam()); }
    void TearDown() override {
        set_write_step_hook_for_tests(nullptr);
        set_unnamed_files_for_tests(true);
    }
};

// Names already taken, whatever stands there, are stepped over: nothing is
// written through a link, into a FIFO or over an older rescue.
TEST_P(RescueFiles, TakenNamesAreNeverOverwritten) {
    TempDir dir, elsewhere;
    const std::string doc = dir.write("novel.odt", "original");
    dir.write("novel.save.odt", "older rescue");
    ASSERT_EQ(::symlink(elsewhere.file("target").c_str(), dir.file("novel.save.1.odt").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("novel.save.2.odt").c_str(), 0600), 0);
    const std::string secret = elsewhere.write("secret", "root only");
    ASSERT_EQ(::symlink(secret.c_str(), dir.file("novel.save.3.odt").c_str()), 0);
    const DocumentContent content = text_of({U"rescued"});
    EXPECT_EQ(write_rescue_file(content, doc, home.path()), dir.file("novel.save.4.odt"));
    EXPECT_EQ(write_rescue_file(content, doc, home.path()), dir.file("novel.save.5.odt"));
    EXPECT_EQ(read_odt(dir.file("novel.save.4.odt")).lines, content.lines);
    EXPECT_EQ(TempDir::read(dir.file("novel.save.odt")), "older rescue");
    EXPECT_EQ(TempDir::read(doc), "original");
    EXPECT_EQ(TempDir::read(secret), "root only");
    EXPECT_FALSE(path_exists(elsewhere.file("target")));
    EXPECT_EQ(entries_in(dir.path()), 7u);  // no temporary left
}

TEST_P(RescueFiles, UnnamedDocumentGoesToTheCurrentDirectory) {
    TempDir dir;
    char* old = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    std::string path = write_rescue_file(text_of({U"x"}), std::nullopt, home.path());
    ASSERT_EQ(::chdir(old), 0);
    free(old);
    EXPECT_EQ(path, dir.file("inkwren.save.odt"));
}

// The document's folder refuses, for whatever reason: the home, then the
// temporary folder; each refusal is told.
TEST_P(RescueFiles, FoldersThatRefuseGiveWayToTheNext) {
    TempDir dir;
    const std::string doc = dir.write("notes.txt", "x");
    const DocumentContent content = text_of({U"rescued"});
    struct Case {
        const char* what;
        std::function<void()> spoil_folder;
        std::optional<std::string> home;
        std::string want_in;
    } cases[] = {
        {"folder gone", [&] { std::filesystem::remove_all(dir.path()); }, home.path(), home.path()},
        {"anyone may replace files there", [&] { ::chmod(dir.path().c_str(), 0777); }, home.path(), home.path()},
        {"group may too", [&] { ::chmod(dir.path().c_str(), 0770); }, home.path(), home.path()},
        {"no home either", [&] { std::filesystem::remove_all(dir.path()); }, std::nullopt, places.tmp.path()},
        {"home gone too", [&] { std::filesystem::remove_all(dir.path()); }, home.file("gone"), places.tmp.path()},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(dir.path());
        ::chmod(dir.path().c_str(), 0700);
        set_mtime(dir.write("notes.txt", "x"), 1000000000);
        c.spoil_folder();
        std::vector<std::string> refused;
        const std::string got = write_rescue_file(content, doc, c.home, &refused);
        EXPECT_EQ(got, c.want_in + "/notes.save.txt") << c.what;
        EXPECT_EQ(TempDir::read(got), "rescued") << c.what;
        EXPECT_EQ(find_rescue_file(doc, c.home), got) << c.what;
        std::filesystem::remove(got);
    }
    ::chmod(dir.path().c_str(), 0700);
    // Nowhere at all: an error, and nothing left anywhere.
    sys_overrides().env["TMPDIR"] = places.tmp.file("gone");
    std::filesystem::remove_all(dir.path());
    EXPECT_THROW(write_rescue_file(content, doc, std::nullopt), FsError);
}

// A directory the user may not write: only a user other than root sees it.
TEST_P(RescueFiles, UnwritableDirectoryFallsBackToHome) {
    TempDirForOrdinaryUser dir;
    const std::string doc = dir.write("notes.txt", "text");
    ::chmod(home.path().c_str(), 0777);
    ::chmod(doc.c_str(), 0444);  // a read-only document is rescued all the same
    const DocumentContent content = text_of({U"rescued"});
    auto failure = run_as_ordinary_user([&]() -> std::string {
        try {
            std::vector<std::string> refused;
            std::string got = write_rescue_file(content, doc, home.path(), &refused);
            if (got != home.file("notes.save.txt")) return "rescue file at " + got;
            if (refused.size() != 1 || refused[0].find("Permission denied") != 0) return "refusals not told";
            return TempDir::read(got) == "rescued" ? "" : "rescue file holds " + TempDir::read(got);
        } catch (const std::exception& e) {
            return e.what();
        }
    });
    if (!failure) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(*failure, "");
}

TEST_P(RescueFiles, WrittenWithTheDocumentsFormatAndPermissions) {
    TempDir dir;
    const std::string txt = dir.write("notes.txt", "old");
    ::chmod(txt.c_str(), 0600);
    DocumentContent doc = text_of({U"first", U"second"});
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

// The ODT writer refuses what it could not open again: the words are kept
// as plain text, and the next start names that file.
TEST_P(RescueFiles, RefusedByTheDocumentsWriterGoesAsPlainText) {
    TempDir dir;
    const std::string doc = dir.write("novel.odt", "old");
    set_mtime(doc, 1000000000);
    const DocumentContent content = text_of({U"words", Text(3000000, U' ') + U"end"});
    ASSERT_THROW(odt_package_bytes(content.lines, std::nullopt, &content.fmt_lines, nullptr), std::exception);
    const std::string path = write_rescue_file(content, doc, home.path());
    EXPECT_EQ(path, dir.file("novel.save.txt"));
    EXPECT_EQ(TempDir::read(path), plain_text_bytes(content.lines));
    EXPECT_EQ(find_rescue_file(doc, home.path()), path);
}

// A rescue is written as it is made: under an address-space limit that has
// no room for the document's bytes in one piece, a long document is still
// rescued whole, as plain text and as ODT. A single line longer than the
// room the ODT writer needs for its paragraph falls back to plain text.
TEST(RescueMemory, LongDocumentIsRescuedWholeWithoutRoomForASecondCopy) {
    if (!limited_child::available()) GTEST_SKIP() << "no address-space limit under the sanitizer";
    RescuePlaces places;
    const TempDir& home = places.home;
    constexpr size_t ROOM = 8 * limited_child::MiB;
    // 20 MB of text, each line different.
    DocumentContent content;
    content.lines.clear();
    for (int i = 0; i < 300000; ++i) {
        Text line = U"line " + utf8_decode(std::to_string(i)) + U" é";
        line.resize(64, U'w');
        content.lines.push_back(std::move(line));
    }
    content.fmt_lines.assign(content.lines.size(), SpanList());
    content.fmt_lines[7] = SpanList{FormatSpan{0, 4, FMT_BOLD}};
    const std::string bytes = plain_text_bytes(content.lines);
    ASSERT_GT(bytes.size(), 2 * ROOM);
    // The premise: the bytes in one string do not fit the room.
    EXPECT_EQ(limited_child::run([&] { return std::to_string(plain_text_bytes(content.lines).size()); }, ROOM, 60,
                                 true)
                  .text,
              "out of memory");

    TempDir dir;
    struct Case {
        const char* name;
        const char* rescue;
    } cases[] = {{"notes.txt", "notes.save.txt"}, {"novel.odt", "novel.save.odt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string doc = dir.file(c.name);
        const auto out = limited_child::run([&] { return write_rescue_file(content, doc, home.path()); }, ROOM, 60,
                                            true);
        ASSERT_EQ(out.text, dir.file(c.rescue));
        if (std::string(c.rescue).ends_with(".txt")) {
            EXPECT_TRUE(TempDir::read(out.text) == bytes);
        } else {
            const DocumentContent back = read_odt(out.text);
            EXPECT_TRUE(back.lines == content.lines);
            EXPECT_EQ(back.fmt_lines[7], content.fmt_lines[7]);
        }
    }

    // The ODT writer holds a paragraph two or three times over while it
    // makes it: with no room for that, the words go as plain text.
    const DocumentContent one_line = text_of({Text(8 << 20, U'x') + U"end"});
    const std::string doc = dir.file("long-line.odt");
    const auto out = limited_child::run([&] { return write_rescue_file(one_line, doc, home.path()); },
                                        13 * limited_child::MiB, 60, true);
    ASSERT_EQ(out.text, dir.file("long-line.save.txt"));
    EXPECT_TRUE(TempDir::read(out.text) == plain_text_bytes(one_line.lines));
    EXPECT_FALSE(path_exists(dir.file("long-line.save.odt")));
}

// Killed at any step of writing a rescue: nothing, or one complete file,
// stands under a rescue name.
TEST_P(RescueFiles, KilledAtAnyStepLeavesNoPartialRescue) {
    static WriteStep kill_at;
    struct Case {
        WriteStep step;
        bool rescued;
    } cases[] = {{WriteStep::CopyComplete, false}, {WriteStep::CopyNamed, true}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::string doc = dir.write("notes.txt", "old");
        set_mtime(doc, 1000000000);
        const DocumentContent content = text_of({Text(200000, U'w')});
        kill_at = c.step;
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            set_write_step_hook_for_tests([](WriteStep s) {
                if (s == kill_at) ::_exit(9);
            });
            try {
                write_rescue_file(content, doc, home.path());
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
        auto found = find_rescue_file(doc, home.path());
        EXPECT_EQ(found.has_value(), c.rescued);
        if (found) {
            EXPECT_EQ(TempDir::read(*found), plain_text_bytes(content.lines));
        }
        EXPECT_EQ(entries_besides_temporaries(dir.path()), c.rescued ? 2u : 1u);
        EXPECT_EQ(entries_in(home.path()), 0u);
    }
}

TEST_P(RescueFiles, FoundOnlyWhenNewerThanTheDocument) {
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

// Wherever a rescue may have gone, under whichever name it may have: found;
// what is not ours or not a file is not.
TEST_P(RescueFiles, FoundWhereverItWent) {
    TempDir dir;
    const std::string doc = dir.write("novel", "x");
    set_mtime(doc, 1000000000);
    struct Case {
        std::string path;
        bool found;
    } cases[] = {
        {home.file("novel.save.odt"), true},
        {places.tmp.file("novel.save.2.odt"), true},
        {dir.file("novel.save.txt"), true},  // plain text, the writer refused
        {dir.file("novel.save"), true},      // the copy of a save into the file itself
        {places.tmp.file("novel.save.1.txt"), true},
    };
    for (const Case& c : cases) {
        write_file(c.path, "rescued");
        EXPECT_EQ(find_rescue_file(doc, home.path()), c.path) << c.path;
        std::filesystem::remove(c.path);
    }
    EXPECT_EQ(find_rescue_file(doc), std::nullopt);
    // Someone else's file, or a link, under a rescue name is no rescue of ours.
    write_file(places.tmp.file("novel.save.odt"), "planted");
    ASSERT_EQ(::symlink(doc.c_str(), dir.file("novel.save.1.odt").c_str()), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(places.tmp.file("novel.save.odt").c_str(), ordinary_user().uid, ordinary_user().gid), 0);
        EXPECT_EQ(find_rescue_file(doc, home.path()), std::nullopt);
    }
}

// A save into the file itself (here: a file with another hard link), killed
// or failing at each of its steps: the file holds its old or its new content
// whole, or the next start names a complete copy of the new one. A save that
// completes or fails leaves no copy behind.
TEST_P(RescueFiles, SaveIntoTheFileItselfIsNeverLost) {
    static WriteStep at;
    static bool kill;
    const std::string old_text(300001, 'o'), new_text(400003, 'n');
    struct Case {
        std::optional<WriteStep> step;  // none: the save runs to its end
        bool kill;                      // else a failure there
        bool copy_left;
    } cases[] = {
        {WriteStep::CopyComplete, true, false},   {WriteStep::CopyNamed, true, true},
        {WriteStep::InPlaceHalf, true, true},     {WriteStep::InPlaceComplete, true, true},
        {WriteStep::CopyComplete, false, false},  {WriteStep::InPlaceHalf, false, false},
        {std::nullopt, false, false},
    };
    for (const char* name : {"notes.txt", "novel.odt"}) {
        for (const Case& c : cases) {
            const std::string what = std::string(name) + (c.kill ? " killed at " : " failing at ") +
                                     std::to_string(c.step ? static_cast<int>(*c.step) : -1);
            TempDir dir;
            const std::string doc = dir.write(name, old_text);
            ASSERT_EQ(::link(doc.c_str(), dir.file("other-name").c_str()), 0);
            set_mtime(doc, 1000000000);
            at = c.step.value_or(WriteStep::CopyComplete);
            kill = c.kill;
            const bool hooked = c.step.has_value();
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                if (hooked) {
                    set_write_step_hook_for_tests([](WriteStep s) {
                        if (s != at) return;
                        if (kill) ::_exit(9);
                        throw FsError("Input/output error");
                    });
                }
                int code = 0;
                try {
                    atomic_write_file(doc, new_text);
                } catch (const FsError&) {
                    code = 1;
                }
                ::_exit(code);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << what;
            EXPECT_EQ(WEXITSTATUS(status), c.kill ? 9 : hooked ? 1 : 0) << what;
            const std::string now = TempDir::read(doc);
            EXPECT_TRUE(TempDir::read(dir.file("other-name")) == now) << what;
            const auto found = find_rescue_file(doc, home.path());
            EXPECT_EQ(found.has_value(), c.copy_left) << what;
            if (found) {
                // The next start names a complete copy of the new content.
                EXPECT_EQ(*found, dir.path() + "/" + rescue_file_name(name, 0)) << what;
                EXPECT_TRUE(TempDir::read(*found) == new_text) << what;
            } else if (hooked) {
                EXPECT_TRUE(now == old_text) << what;
            } else {
                EXPECT_TRUE(now == new_text) << what;
            }
            EXPECT_EQ(entries_besides_temporaries(dir.path()), c.copy_left ? 3u : 2u) << what;
            if (!c.kill) {
                EXPECT_EQ(entries_in(dir.path()), c.copy_left ? 3u : 2u) << what;
            }
            EXPECT_EQ(entries_in(home.path()), 0u) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, RescueFiles, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "NamedTemporary"; });

class RescueStartTest : public EditorTest {};

TEST_F(RescueStartTest, NextStartSaysSoWithoutOpeningIt) {
    TempDir dir, tmp;
    sys_overrides().env["TMPDIR"] = tmp.path();
    const std::string doc = dir.write("notes.txt", "mine");
    set_mtime(doc, 1000000000);
    dir.write("notes.save.txt", "rescued");
    Editor& e = make(doc);
    EXPECT_EQ(msg(), "Rescue file found: notes.save.txt");
    EXPECT_EQ(line(0), "mine");
    EXPECT_EQ(e.filepath, doc);
    sys_overrides().env.erase("TMPDIR");
}

}  // namespace
