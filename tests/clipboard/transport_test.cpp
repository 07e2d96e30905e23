#include "clipboard_fixture.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <sstream>

using Strings = std::vector<std::string>;

// Which programs are tried, in which order, and what each call answers.
TEST_F(ClipboardTest, CandidateOrderFollowsTheEnvironment) {
    struct Case {
        const char* name;
        std::optional<std::string> wayland, display;
        std::function<void(ClipboardTest&)> install;
        bool copied;
        Strings copy_ran;
        std::optional<std::string> pasted;
        Strings paste_ran;
    };
    auto all_print = [](ClipboardTest& t) {
        for (const char* p : {"wl-copy", "pbcopy"}) t.saves_input(p);
        for (const char* p : {"wl-paste", "pbpaste"}) t.prints(p, p);
        t.serves("xsel", "xsel");
    };
    const Case cases[] = {
        {"nothing installed", std::nullopt, std::nullopt, [](ClipboardTest&) {}, false, {}, std::nullopt, {}},
        {"only the always-tried pair", std::nullopt, std::nullopt, all_print, true, {"pbcopy"}, "pbpaste",
         {"pbpaste"}},
        {"empty variables count as unset", "", "", all_print, true, {"pbcopy"}, "pbpaste", {"pbpaste"}},
        {"Wayland first", "wayland-0", ":0", all_print, true, {"wl-copy"}, "wl-paste", {"wl-paste"}},
        {"X without Wayland: xclip missing, xsel answers", std::nullopt, ":0", all_print, true, {"xsel"}, "xsel",
         {"xsel"}},
        {"a failing wl-copy is final; paste goes on", "wayland-0", ":0",
         [](ClipboardTest& t) {
             for (const char* p : {"wl-copy", "wl-paste", "xclip", "xsel"}) t.fails(p);
             t.saves_input("pbcopy");
             t.prints("pbpaste", "from pbpaste");
         },
         false, {"wl-copy"}, "from pbpaste", {"wl-paste", "xclip", "xsel", "pbpaste"}},
        {"a failing xclip passes on to xsel", std::nullopt, ":0",
         [](ClipboardTest& t) {
             t.fails("xclip");
             t.serves("xsel", "");
         },
         true, {"xclip", "xsel"}, "", {"xclip", "xsel"}},
        {"empty output is a text and ends the search", std::nullopt, ":0",
         [](ClipboardTest& t) {
             t.serves("xclip", "");
             t.serves("xsel", "unused");
         },
         true, {"xclip"}, "", {"xclip"}},
        {"programs that cannot start count as absent", "wayland-0", ":0",
         [](ClipboardTest& t) {
             t.cannot_start("wl-copy");
             t.cannot_start("wl-paste");
             t.cannot_start("xclip");
             t.serves("xsel", "xsel");
         },
         true, {"xsel"}, "xsel", {"xsel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& f : std::filesystem::directory_iterator(bin.path())) std::filesystem::remove(f.path());
        std::remove(log_path().c_str());
        environment(c.wayland, c.display);
        c.install(*this);
        EXPECT_EQ(Editor::_clipboard_copy(U"text"), c.copied);
        EXPECT_EQ(ran(), c.copy_ran);
        if (c.copied) {
            EXPECT_EQ(input_of(c.copy_ran.back()), "text");
        }
        std::remove(log_path().c_str());
        auto got = Editor::_clipboard_paste();
        EXPECT_EQ(got ? std::optional(utf8_encode(*got)) : std::nullopt, c.pasted);
        EXPECT_EQ(ran(), c.paste_ran);
    }
}

// Other reasons a program cannot start: a file that is no program at all, and
// one without execute permission (skipped as absent by the lookup).
TEST_F(ClipboardTest, UnstartableFilesNeverEndTheEditor) {
    environment(std::nullopt, ":0");
    std::string junk = bin.write("xclip", std::string("\x7f" "ELF garbage\x01\x02", 15));
    ::chmod(junk.c_str(), 0755);
    bin.write("xsel", "#!/bin/sh\nexit 0\n");  // not executable
    saves_input("pbcopy");
    prints("pbpaste", "ok");
    EXPECT_TRUE(Editor::_clipboard_copy(U"x"));
    EXPECT_EQ(ran(), Strings{"pbcopy"});
    EXPECT_EQ(Editor::_clipboard_paste(), U"ok");

    // Through the commands: nothing escapes, the internal clipboard serves.
    std::filesystem::remove(bin.file("pbcopy"));
    std::filesystem::remove(bin.file("pbpaste"));
    make();
    doc({"abc"});
    select(0, 0, 0, 3);
    EXPECT_NO_THROW(ed->do_copy());
    EXPECT_EQ(msg(), "Copied 3 character(s) (internal clipboard \u2014 no system clipboard found).");
    EXPECT_NO_THROW(ed->do_paste());
    EXPECT_EQ(line(0), "abcabc");
}

// Out of file descriptors (EMFILE): the programs cannot be started, which
// counts as no program, never as an error that ends the editor.
TEST_F(ClipboardTest, NoDescriptorsLeftCountsAsNoProgram) {
    saves_input("pbcopy");
    prints("pbpaste", "unused");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit lim{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &lim);
        while (::dup(0) >= 0) {
        }
        bool ok = !Editor::_clipboard_copy(U"x") && !Editor::_clipboard_paste();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(ran().empty());
}

TEST_F(ClipboardTest, CopyHandsOverExactlyTheUtf8Bytes) {
    saves_input("pbcopy");
    EXPECT_TRUE(Editor::_clipboard_copy(U"Gr\u00fc\u00dfe\n\u4e16\u754c\r\n\U0001F600 end"));
    EXPECT_EQ(input_of("pbcopy"), "Gr\xc3\xbc\xc3\x9f" "e\n\xe4\xb8\x96\xe7\x95\x8c\r\n\xf0\x9f\x98\x80 end");

    // A text larger than a pipe holds, to a program that stops reading early.
    program("pbcopy", "head -c 10 >/dev/null; exit 0");
    EXPECT_TRUE(Editor::_clipboard_copy(Text(1 << 20, U'x')));
}

TEST_F(ClipboardTest, PasteReplacesInvalidUtf8AndKeepsTheRest) {
    prints("pbpaste", "ok \xff\xfe then \xc3\xa9 and \xe2\x82 end\n");
    EXPECT_EQ(Editor::_clipboard_paste(), U"ok \uFFFD\uFFFD then \u00e9 and \uFFFD end\n");
}

// One candidate that never finishes: each call gives up at its time-out,
// kills the program with what it started and reaps it.
TEST_F(ClipboardTest, HungProgramsAreKilledAtTheTimeOut) {
    EXPECT_EQ(ClipboardLimits{}.timeout_seconds, 2.0);
    EXPECT_EQ(ClipboardLimits{}.max_paste_bytes, size_t{64} << 20);
    clipboard_limits().timeout_seconds = 0.5;
    environment(std::nullopt, ":0");
    // A child of its own that would hold the output pipe open after it.
    program("xclip", "sleep 600 & echo $! >'" + work.file("child.pid") + "'; echo $$ >'" + work.file("xclip.pid") +
                         "'; exec sleep 600");
    // Ended: no such process, or a zombie left for init to reap.
    auto gone = [&](const char* pid_file) {
        std::string pid = TempDir::read(work.file(pid_file));
        pid.erase(pid.find_last_not_of('\n') + 1);
        auto ended = [&] {
            std::string stat = TempDir::read("/proc/" + pid + "/stat");
            return stat.empty() || stat.find(") Z ") != std::string::npos;
        };
        for (int i = 0; i < 500 && !ended(); ++i) ::usleep(10000);  // a kill takes a moment to land
        return ended();
    };

    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(Editor::_clipboard_copy(Text(200000, U'x')));  // more than the pipe holds
    EXPECT_GE(seconds_since(t0), 0.5);
    EXPECT_TRUE(gone("xclip.pid"));
    EXPECT_TRUE(gone("child.pid"));

    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Editor::_clipboard_paste(), std::nullopt);
    EXPECT_GE(seconds_since(t0), 0.5);
    EXPECT_TRUE(gone("xclip.pid"));
    EXPECT_TRUE(gone("child.pid"));
    EXPECT_EQ(ran(), (Strings{"xclip", "xclip"}));

    // Through the commands: copy still fills the internal clipboard, paste uses it.
    make();
    doc({"hung"});
    select(0, 0, 0, 4);
    ed->do_copy();
    EXPECT_EQ(msg(), "Copied 4 character(s) (internal clipboard \u2014 no system clipboard found).");
    ed->do_paste();
    EXPECT_EQ(line(0), "hunghung");
}

// The programs run behind the editor's screen: what a copy program prints
// must not land on the terminal, and nothing a program starts may read the
// keys: each leads a session of its own, without a controlling terminal.
TEST_F(ClipboardTest, ProgramsNeverTouchTheTerminal) {
    // Session and terminal (fields 6 and 7 of its stat line), after the pid.
    const std::string session = "awk '{ print $1, $6, $7 }' /proc/$$/stat >'" + work.file("%s.session") + "'";
    auto session_of = [&](const std::string& name) {
        std::string s = session;
        s.replace(s.find("%s"), 2, name);
        return s;
    };
    program("pbcopy", "cat >/dev/null; x=$(readlink /proc/$$/fd/1); echo \"$x\" >'" + work.file("copy.fd1") +
                          "'; " + session_of("copy") + "; echo noise");
    program("pbpaste", "x=$(readlink /proc/$$/fd/0); echo \"$x\" >'" + work.file("paste.fd0") + "'; " +
                           session_of("paste") + "; printf ok");
    EXPECT_TRUE(Editor::_clipboard_copy(U"x"));
    EXPECT_EQ(TempDir::read(work.file("copy.fd1")), "/dev/null\n");
    EXPECT_EQ(Editor::_clipboard_paste(), U"ok");
    EXPECT_EQ(TempDir::read(work.file("paste.fd0")).rfind("pipe:", 0), 0u) << TempDir::read(work.file("paste.fd0"));
    for (const char* name : {"copy", "paste"}) {
        std::istringstream in(TempDir::read(work.file(std::string(name) + ".session")));
        long pid = 0, sid = -1, tty = -1;
        in >> pid >> sid >> tty;
        EXPECT_EQ(sid, pid) << name;
        EXPECT_EQ(tty, 0) << name;
    }
}
