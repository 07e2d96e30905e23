/*
 * Tests for the exit command: with an unmodified document do_exit throws ExitRequest at once, and
 * with a modified one it reads keys from the fake screen to answer a save question. Answers either
 * leave by throwing ExitRequest after one clear-hook registration, or stay with the document, flag
 * and text untouched, no registration and nothing written to the terminal. The fixture's hook
 * count and terminal log carry over between cases, so the table-driven test resets them itself.
 */
#include "editor_fixture.h"

TEST_F(EditorTest, ExitWithoutChangesEndsAtOnce) {
    Editor& e = make();
    EXPECT_THROW(e.do_exit(), ExitRequest);
    EXPECT_EQ(screen.pending_keys(), 0u);
    EXPECT_EQ(tty_log(), "\x1b[0 q");
    EXPECT_EQ(clear_hook_registrations(), 1);
}

TEST_F(EditorTest, ExitAnswers) {
    struct Case {
        std::vector<int> keys;
        bool leaves;
        const char* message;  // when the editor stays
    } cases[] = {
        {{'n'}, true, ""},
        {{'N'}, true, ""},
        {{13}, true, ""},
        {{10}, true, ""},
        {{27}, false, "Exit cancelled."},
        {{'c'}, false, "Exit cancelled."},
        {{'C'}, false, "Exit cancelled."},
        // A save cancelled at its name prompt leaves the document modified:
        // the editor stays, with the save command's own message.
        {{'y', 27}, false, "Save cancelled."},
        {{'Y', 27}, false, "Save cancelled."},
        // Other letters are not taken; the answer comes with the next one.
        {{'z', 'q', 'n'}, true, ""},
    };
    // Each case starts from a fresh editor holding one modified line, with its whole answer queued
    // before do_exit runs, so the prompt reads them in order.
    for (const Case& c : cases) {
        Editor& e = make();
        set_lines({"changed"});
        e.modified = true;
        for (int k : c.keys) screen.push_key(k);
        if (c.leaves) {
            // The streamed first key code labels which case failed.
            EXPECT_THROW(e.do_exit(), ExitRequest) << c.keys[0];
            EXPECT_EQ(clear_hook_registrations(), 1);
        } else {
            EXPECT_NO_THROW(e.do_exit()) << c.keys[0];
            EXPECT_EQ(msg(), c.message);
            EXPECT_TRUE(e.modified);
            EXPECT_EQ(line(0), "changed");
            EXPECT_EQ(clear_hook_registrations(), 0);
            EXPECT_TRUE(tty_log().empty());
        }
        // No key may be left queued: even the ignored 'z' and 'q' of the last case must be read by
        // the prompt.
        EXPECT_EQ(screen.pending_keys(), 0u);
        // These two counters are not reset by make(), so they are cleared here for the next case
        // to be checked from zero.
        clear_hook_registrations() = 0;
        tty_log().clear();
    }
}

TEST_F(EditorTest, ExitThroughTheKeyLoop) {
    make();
    screen.push_keys("ab");
    screen.push_key(17);  // Ctrl+Q
    screen.push_keys("c");
    push_lone_esc();
    screen.push_keys("q");
    screen.push_keys("n");
    EXPECT_THROW(run_keys(), ExitRequest);
    EXPECT_EQ(line(0), "ab");
}

TEST_F(EditorTest, CancelledExitLeavesTheMainLoopGoing) {
    Editor& e = make();
    screen.push_keys("a");
    screen.push_key(17);
    screen.push_keys("cb");
    // run_keys returns once the queue is empty: 'c' cancels the exit and 'b' is typed afterwards.
    run_keys();
    EXPECT_EQ(line(0), "ab");
    EXPECT_EQ(msg(), "");  // typing cleared "Exit cancelled."
    EXPECT_TRUE(e.modified);
}

TEST_F(EditorTest, ExitSavesFirstAndLeavesWhenTheSaveSucceeds) {
    Editor& e = make(home.file("doc.txt"));
    set_lines({"kept"});
    e.modified = true;
    // The document already has a file name, so the 'y' answer saves straight to it, and the file
    // holds the text before ExitRequest is thrown.
    screen.push_key('y');
    EXPECT_THROW(e.do_exit(), ExitRequest);
    EXPECT_EQ(TempDir::read(home.file("doc.txt")), "kept");
}
