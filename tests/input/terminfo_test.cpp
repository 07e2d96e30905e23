/*
 * Tests how terminal key sequences are imported from terminfo. decode_terminfo_string turns
 * terminfo escape notation into raw bytes. Editor::_parse_terminfo_sequences runs the infocmp
 * found on PATH with "-1 -x $TERM" and maps each string capability to its sequence, with the
 * leading ESC removed. Editor::_patch_esc_map_from_terminfo adds only sequences that ESC_MAP lacks
 * and reports each addition. The fixture points PATH at a temp bin directory holding a shell
 * script and sets TERM, and it saves and restores the static ESC_MAP around every test.
 */
#include "input/terminfo.h"

#include "core/editor.h"
#include "platform/sys.h"
#include "support/temp_dir.h"
#include "tables/keycodes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace {

TEST(TerminfoDecodeTest, StringNotation) {
    struct Case {
        std::string in;
        std::string want;
    } cases[] = {
        {"\\E[1;2D", "\x1b[1;2D"}, {"\\e", "\x1b"}, {"\\n\\r\\t\\b\\f\\s", "\n\r\t\b\f "},
        {"\\\\\\^\\,", "\\^,"}, {"\\033[A", "\x1b[A"}, {"\\0", std::string(1, '\0')},
        {"\\1234", "S4"}, {"\\777", std::string(1, '\xff')}, {"\\8", "8"}, {"\\q", "q"},
        {"^[OA", "\x1bOA"}, {"^A^a^?", "\x01\x01\x1f"}, {"ab\\", "ab"}, {"ab^", "ab"},
        {"\xe9", "\xe9"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_terminfo_string(c.in), c.want) << c.in;
}

class TerminfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ESC_MAP is static and shared, so it is copied before any test can patch it.
        saved_map = Editor::ESC_MAP;
        std::filesystem::create_directory(bin());
        // PATH holds only the temp bin directory, so no real infocmp can be found.
        sys_overrides().env["PATH"] = bin();
        sys_overrides().env["TERM"] = "fancy-term";
    }
    void TearDown() override {
        Editor::ESC_MAP = saved_map;
        sys_overrides().env.erase("PATH");
        sys_overrides().env.erase("TERM");
    }
    std::string bin() const { return tmp.path() + "/bin"; }
    std::string args_file() const { return tmp.file("args"); }
    std::string pid_file() const { return tmp.file("pid"); }

    // A stand-in infocmp that records its arguments, prints output and exits.
    void fake_infocmp(const std::string& output, int status = 0, bool hang = false) {
        // Writes each argument on its own line, so the exact argument list can be compared.
        std::string script = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + args_file() + "'\n";
        // exec keeps the shell's process id, so the recorded pid is the sleeping process that must
        // later be gone.
        if (hang) script += "echo $$ > '" + pid_file() + "'\nexec /bin/sleep 30\n";
        // The quoted END delimiter stops the shell expanding the output. The output must end in a
        // newline, as ENTRY does, so that END stands on its own line.
        script += "/bin/cat <<'END'\n" + output + "END\nexit " + std::to_string(status) + "\n";
        std::string path = tmp.write("bin/infocmp", script);
        // Owner read, write and execute permissions make the script runnable through PATH.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    TempDir tmp;
    std::map<std::string, KeyCode> saved_map;
};

// Only name=value string capabilities are taken. The comment line, the name line and the am and
// cols# flags yield nothing, and spaces around smcup's value are trimmed.
const std::string ENTRY =
    "#\tReconstructed via infocmp from file: /usr/share/terminfo/f/fancy-term\n"
    "fancy-term|a fancy terminal,\n"
    "\tam,\n"
    "\tcols#80,\n"
    "\tkLFT=\\E[1;2D,\n"       // built in already
    "\tkUP=\\E[1;9A,\n"        // new
    "\tkDN=\\E[1;9A,\n"        // same as kUP: the earlier capability keeps it
    "\tkLFT5=\\EO5D,\n"        // new
    "\tkRIT5=\\E,\n"           // ESC alone: nothing
    "\tkRIT6=\\E[%p1%dC,\n"    // parameterised: skipped
    "\tkbs=^?,\n"              // no ESC: skipped
    "\tkcub1=\\EOD,\n"
    "\tkcub1=\\E[D,\n"         // a later line replaces an earlier one
    "\tkf1=\\EOP,\n"
    "\tsmcup= \\E[?1049h ,\n";

TEST_F(TerminfoTest, ParsesTheEntryOfTerm) {
    fake_infocmp(ENTRY);
    auto caps = Editor::_parse_terminfo_sequences();
    // The arguments are -1, -x and the TERM value, each on its own line.
    EXPECT_EQ(TempDir::read(args_file()), "-1\n-x\nfancy-term\n");
    std::map<std::string, std::string> want = {
        {"kLFT", "[1;2D"}, {"kUP", "[1;9A"}, {"kDN", "[1;9A"}, {"kLFT5", "O5D"}, {"kRIT5", ""},
        {"kcub1", "[D"}, {"kf1", "OP"}, {"smcup", "[?1049h"},
    };
    EXPECT_EQ(caps, want);
}

TEST_F(TerminfoTest, PatchAddsOnlyNewSequences) {
    fake_infocmp(ENTRY);
    size_t before = Editor::ESC_MAP.size();
    auto report = Editor::_patch_esc_map_from_terminfo();
    // Only kUP and kLFT5 are added. kLFT's sequence is already mapped, kDN repeats kUP's sequence
    // and kRIT5 is empty, while kcub1's "[D" and kf1's "OP" are already in the map.
    EXPECT_EQ(report, (std::vector<std::string>{"kUP=[1;9A\u21920x10013", "kLFT5=O5D\u21920x1000b"}));
    EXPECT_EQ(Editor::ESC_MAP.size(), before + 2);
    EXPECT_EQ(Editor::ESC_MAP.at("[1;9A"), KEY_SHIFT_UP);
    EXPECT_EQ(Editor::ESC_MAP.at("O5D"), KEY_CTRL_LEFT);
    EXPECT_EQ(Editor::ESC_MAP.at("[1;2D"), KEY_SHIFT_LEFT);
}

TEST_F(TerminfoTest, FailuresLeaveTheMapAlone) {
    auto unchanged = [&](const char* what) {
        // A failed import must report nothing and leave the map exactly as saved.
        EXPECT_TRUE(Editor::_patch_esc_map_from_terminfo().empty()) << what;
        EXPECT_EQ(Editor::ESC_MAP, saved_map) << what;
    };
    fake_infocmp(ENTRY, 1);
    unchanged("non-zero exit");

    std::filesystem::remove(bin() + "/infocmp");
    unchanged("missing program");

    fake_infocmp(ENTRY);
    // The record is removed so that a recreated file would prove a program ran for the TERM cases
    // below.
    std::filesystem::remove(args_file());
    for (const char* term : {"", "-oops"}) {
        // An empty TERM, or one starting with '-' that infocmp would read as an option, must stop
        // the import before any program starts.
        sys_overrides().env["TERM"] = term;
        unchanged(term);
    }
    sys_overrides().env["TERM"] = std::nullopt;
    unchanged("unset TERM");
    EXPECT_FALSE(std::filesystem::exists(args_file())) << "no program may be started";
}

// Had the program been waited for, its entry would have been read: an empty
// answer and a program that is gone show that it was stopped at its time-out.
TEST_F(TerminfoTest, HangingProgramTimesOut) {
    fake_infocmp(ENTRY, 0, true);
    double start = monotonic_seconds();
    // The parse returns empty only after at least 1.9 s, so the program ran out its time-out and
    // was not read.
    EXPECT_TRUE(Editor::_parse_terminfo_sequences().empty());
    EXPECT_GE(monotonic_seconds() - start, 1.9);
    const std::string pid = TempDir::read(pid_file());
    ASSERT_FALSE(pid.empty());
    // Signal 0 only probes whether the process exists, so a non-zero result means it was stopped.
    EXPECT_NE(::kill(std::stoi(pid), 0), 0) << "the program is still running";
}

}  // namespace
