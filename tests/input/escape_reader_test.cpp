/*
 * Tests Editor::_read_escape_seq, which runs after an ESC has been read: it pulls the following
 * bytes from a FakeScreen and returns a decoded key code, or 27 when they form no known key. The
 * reader's clock and sleep are swapped through sys_overrides for a fake clock that only moves when
 * the reader sleeps, so waiting is measured in sleep calls and not real time. SetUp installs the
 * fakes and TearDown removes them. Each case checks three things: the returned key, that nodelay
 * mode was switched back off, and which bytes were left queued.
 */
#include "../support/plain_terminal.h"
#include "../support/temp_home.h"
#include "core/editor.h"
#include "support/fake_screen.h"
#include "platform/key_reader.h"
#include "platform/sys.h"
#include "tables/keycodes.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

// A clock that only moves when the reader sleeps.
double g_now = 0;
// Counts sleep calls, so a test can tell whether the reader waited at all.
int g_sleeps = 0;
double fake_clock() { return g_now; }
// Each sleep advances the clock by exactly the requested amount, so g_now - 100 is the total time
// slept.
void fake_sleep(double s) {
    g_now += s;
    ++g_sleeps;
}

class EscapeReaderTest : public ::testing::Test {
protected:
    TempHome home;
    PlainTerminal plain_terminal;
    void SetUp() override {
        // Each test starts at 100, which is why the timing checks subtract 100.
        g_now = 100;
        g_sleeps = 0;
        sys_overrides().clock = fake_clock;
        sys_overrides().sleep = fake_sleep;
    }
    // Both hooks are cleared so the fake clock cannot affect other suites in the same binary.
    void TearDown() override {
        sys_overrides().clock = nullptr;
        sys_overrides().sleep = nullptr;
    }

    FakeScreen screen;
    // Declared after screen, so screen is fully built before Editor receives its address.
    Editor ed{&screen, std::nullopt};
};

// The bytes still queued, skipping "nothing pending" marks.
std::string drain(FakeScreen& s) {
    std::string left;
    s.nodelay(true);
    while (s.pending_keys() > 0) {
        int k = s.getch();
        // A -1 is a "nothing pending" mark from push_key(-1), not a byte, so it is not part of the
        // leftover text.
        if (k != -1) left.push_back(static_cast<char>(k));
    }
    return left;
}

// What follows the ESC: bytes, or a -1 ("nothing pending yet") / a key above 255.
using Item = std::variant<std::string, int>;

// One decoding case. The input items are queued in order after the ESC, and `what` labels any
// failure.
struct Case {
    const char* what;
    std::vector<Item> input;
    KeyCode want;
    std::string left;  // bytes that stay queued for the caller
};

TEST_F(EscapeReaderTest, DecodesSequences) {
    // Worked limit: "[" plus thirty '9' is 31 bytes. The reader takes 24 of them and returns 27,
    // leaving 7 nines. A -1 after a partial "[" ends the sequence, whereas -1 before the first
    // byte is waited through.
    const Case cases[] = {
        {"lone ESC", {}, 27, ""},
        {"CSI arrow", {"[A"}, KEY_UP, ""},
        {"stops at the key, next key kept", {"[Ax"}, KEY_UP, "x"},
        {"SS3 arrow", {"OD"}, KEY_LEFT, ""},
        {"CSI tilde", {"[3~"}, KEY_DC, ""},
        {"CSI 1~ is Home, 11~ is F1", {"[1~"}, KEY_HOME, ""},
        {"F1 three ways", {"[11~"}, FUNCTION_KEY_CODES[0], ""},
        {"SS3 F4", {"OS"}, FUNCTION_KEY_CODES[3], ""},
        {"CSI-u F1 before the character form", {"[57344u"}, FUNCTION_KEY_CODES[0], ""},
        {"modified arrow", {"[1;5D"}, KEY_CTRL_LEFT, ""},
        {"rxvt shift", {"[d"}, KEY_SHIFT_LEFT, ""},
        {"Ctrl+Shift CSI-u", {"[100;6u"}, KEY_CTRL_SHIFT_LEFT, ""},
        {"27;mod;code~", {"[27;7;115~"}, KEY_CTRL_ALT_S, ""},
        {"27;5 form", {"[27;5;67~"}, KEY_CTRL_RIGHT, ""},
        {"Ctrl+Alt CSI-u upper", {"[83;7u"}, KEY_CTRL_ALT_S, ""},
        {"Alt as ESC prefix to a Ctrl byte", {"\x08"}, KEY_CTRL_ALT_H, ""},
        {"Alt+letter is no key", {"x"}, 27, ""},
        {"Ctrl+Alt+A is no key", {"\x01"}, 27, ""},
        {"CSI-u character", {"[65u"}, 65, ""},
        {"CSI-u with ;1", {"[65;1u"}, 65, ""},
        {"CSI-u leading zeros", {"[0065u"}, 65, ""},
        {"CSI-u other modifier", {"[65;5u"}, 27, ""},
        {"CSI-u control code", {"[13u"}, 27, ""},
        {"CSI-u ESC code", {"[27u"}, 27, ""},
        {"CSI-u DEL", {"[127u"}, 27, ""},
        {"CSI-u space", {"[32u"}, 32, ""},
        {"unknown Insert", {"[2~"}, 27, ""},
        {"unknown F20", {"[34~"}, 27, ""},
        {"byte above 127", {"[\xc3u"}, 27, ""},
        {"split across reads", {"[", -1, "A"}, 27, "A"},
        {"first byte late but within the wait", {-1, -1, "[B"}, KEY_DOWN, ""},
        {"key codes above 255 are dropped", {"[", KEY_RESIZE, "C"}, KEY_RIGHT, ""},
        {"dropped key before the first byte", {KEY_RESIZE, -1, "[C"}, KEY_RIGHT, ""},
        {"24 bytes at most", {"[" + std::string(30, '9')}, 27, std::string(7, '9')},
    };
    // A fresh screen and editor for every case, so one case's leftover bytes never reach the next.
    for (const auto& c : cases) {
        FakeScreen s;
        Editor e(&s, std::nullopt);
        for (const auto& item : c.input) {
            // Strings are pushed byte by byte. Integers, including -1 marks and KEY_RESIZE, are
            // pushed as single keys.
            if (auto bytes = std::get_if<std::string>(&item)) s.push_keys(*bytes);
            else s.push_key(std::get<int>(item));
        }
        EXPECT_EQ(e._read_escape_seq(), c.want) << c.what;
        EXPECT_FALSE(s.nodelay_on()) << c.what;
        EXPECT_EQ(drain(s), c.left) << c.what;
    }
}

// With nothing queued, the wait totals 0.02 s within 0.0021 s, spread over at least nine sleeps,
// so the reader polls in small steps rather than taking one long sleep.
TEST_F(EscapeReaderTest, LoneEscWaitsAboutTwentyMilliseconds) {
    EXPECT_EQ(ed._read_escape_seq(), 27);
    EXPECT_NEAR(g_now - 100, 0.02, 0.0021);
    EXPECT_GE(g_sleeps, 9);
    EXPECT_FALSE(screen.nodelay_on());
}

// A sequence that is already complete must return without a single sleep call.
TEST_F(EscapeReaderTest, CompleteSequenceDoesNotWait) {
    screen.push_keys("[A");
    EXPECT_EQ(ed._read_escape_seq(), KEY_UP);
    EXPECT_EQ(g_sleeps, 0);
}

// An interrupt and a resize arriving between "[" and "A" must not end the sequence.
TEST_F(EscapeReaderTest, SignalBetweenTheBytesOfAKeyIsNotItsEnd) {
    screen.push_keys("[");
    screen.push_interrupt();
    screen.push_resize(30, 100);
    screen.push_keys("A");
    EXPECT_EQ(ed._read_escape_seq(), KEY_UP);
    EXPECT_EQ(drain(screen), "");
    // Clears the global resize flag before the next test.
    resize_pending = 0;
}

// Twenty empty polls outlast the wait, so the reader gives up with 27 and both late bytes stay
// queued.
TEST_F(EscapeReaderTest, ByteArrivingAfterTheWaitIsLeftForTheCaller) {
    for (int i = 0; i < 20; ++i) screen.push_key(-1);
    screen.push_keys("[A");
    EXPECT_EQ(ed._read_escape_seq(), 27);
    EXPECT_EQ(drain(screen), "[A");
}

}  // namespace
