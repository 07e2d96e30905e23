/*
 * Checks how read_key turns a FakeScreen's queued events (keys, interrupted reads, resizes, ended
 * input, no-delay mode) into keys, redraws or a TerminalLost throw. Passing a redraw callback
 * makes resizes redraw and keep waiting; without one, a resize comes back as KEY_RESIZE.
 */
#include "support/fake_screen.h"
#include "platform/key_reader.h"
#include "tables/keycodes.h"

#include <gtest/gtest.h>

namespace {

struct KeyReaderTest : ::testing::Test {
    FakeScreen screen{24, 80};
    int redraws = 0;
    std::function<void()> redraw = [this] { ++redraws; };
    // resize_pending is shared global state; clearing it stops a flag set by one test from causing
    // a redraw in the next.
    void TearDown() override { resize_pending = 0; }
};

}  // namespace

TEST_F(KeyReaderTest, InterruptedReadsAreNotKeysNorFailures) {
    // Far more interruptions than it takes to call a terminal lost.
    for (int i = 0; i < 1000; ++i) screen.push_interrupt();
    screen.push_keys("a");
    EXPECT_EQ(read_key(screen, redraw), 'a');
    EXPECT_EQ(redraws, 0);
}

TEST_F(KeyReaderTest, ResizeRedrawsAtTheNewSizeAndWaitsOn) {
    screen.push_resize(10, 40);
    screen.push_resize(30, 100);
    screen.push_keys("x");
    std::vector<std::pair<int, int>> seen;
    EXPECT_EQ(read_key(screen, [&] { seen.emplace_back(screen.rows(), screen.cols()); }), 'x');
    // Each redraw already sees its resize's size, in queue order.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{10, 40}, {30, 100}}));
    EXPECT_FALSE(resize_pending);
}

TEST_F(KeyReaderTest, ResizeIsAKeyOnlyForLoopsThatAskForIt) {
    screen.push_resize(12, 50);
    EXPECT_EQ(read_key(screen), KEY_RESIZE);
    EXPECT_EQ(screen.rows(), 12);
    // The terminal library's own resize code is treated alike.
    screen.push_key(KEY_RESIZE);
    screen.push_keys("y");
    EXPECT_EQ(read_key(screen), KEY_RESIZE);
    // The KEY_RESIZE before 'y' was already returned by the previous read, so this read redraws
    // nothing.
    EXPECT_EQ(read_key(screen, redraw), 'y');
    EXPECT_EQ(redraws, 0);
    screen.push_key(KEY_RESIZE);
    screen.push_keys("z");
    EXPECT_EQ(read_key(screen, redraw), 'z');
    EXPECT_EQ(redraws, 1);
}

TEST_F(KeyReaderTest, ResizeThatCameBeforeTheReadIsDrawnFirst) {
    // A flag set before the read costs one redraw at the OS size before 'q' is returned.
    resize_pending = 1;
    screen.set_os_size(5, 20);
    screen.push_keys("q");
    EXPECT_EQ(read_key(screen, redraw), 'q');
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(screen.cols(), 20);
}

TEST_F(KeyReaderTest, LostTerminalEndsTheReadPromptly) {
    screen.push_keys("k");
    screen.end_input();
    EXPECT_EQ(read_key(screen, redraw), 'k');
    EXPECT_THROW(read_key(screen, redraw), TerminalLost);
    // Gives up after a bounded number of failed reads, signals or not.
    EXPECT_LE(screen.failed_reads, 1000);
    EXPECT_GT(screen.failed_reads, 0);
}

TEST_F(KeyReaderTest, NoDelayModeStillReportsNothingWaiting) {
    screen.nodelay(true);
    // Minus one means nothing is waiting, not a failure, so no TerminalLost is thrown.
    EXPECT_EQ(read_key(screen, redraw), -1);
    screen.push_interrupt();
    screen.push_keys("a");
    EXPECT_EQ(read_key(screen, redraw), 'a');
}
