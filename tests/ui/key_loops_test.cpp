// The dialogs' key loops: a signal is not a key, a resize redraws the dialog
// at the new size and keeps what the user has typed, a lost terminal ends it.
#include "navigate/fixture.h"
#include "platform/key_reader.h"
#include "tables/keycodes.h"

namespace {

const Text QUESTION = U"Unsaved changes. Save before exit? [y/n/c]";
const Text NOTICE = U"Zoom not available — use Ctrl+0 in foot";

std::vector<Text> numbered(int n) {
    std::vector<Text> out;
    for (int i = 0; i < n; ++i) out.push_back(U"row" + T(std::to_string(i)));
    return out;
}

TEST(DialogKeyLoops, QuestionBoxKeepsItsAnswerAndIsCentredAnew) {
    EditorOnFakeScreen f({"text under the box"});
    f.screen.push_keys("a");
    f.screen.push_interrupt();
    f.screen.push_resize(30, 100);
    f.screen.push_keys("b\r");
    EXPECT_EQ(f.ed._mid_prompt(QUESTION), Text(U"ab"));
    // Box 48 wide on 100 columns: left column 26; top row (30 - 3) / 2 = 13.
    EXPECT_EQ(f.screen.row_text(13).substr(26, 48), Text(48, U'─'));
    EXPECT_EQ(f.screen.row_text(13)[25], U' ');
    EXPECT_EQ(f.screen.row_trimmed(12).find("─"), std::string::npos);
    EXPECT_NE(f.screen.row(14).find(utf8_encode(QUESTION) + "ab"), std::string::npos);
    // The editor's frame is drawn under the box at the new size.
    EXPECT_EQ(f.screen.row_trimmed(1), " text under the box");
}

TEST(DialogKeyLoops, SecondQuestionIsDrawnOnACleanScreen) {
    EditorOnFakeScreen f({""}, 24, 80);
    f.screen.push_keys("y");
    f.ed._mid_prompt(U"A much longer first question that fills the box? [y/n]", 1, U"yn");
    f.screen.push_keys("y");
    f.ed._mid_prompt(U"Short? [y/n]", 1, U"yn");
    EXPECT_EQ(f.screen.dump().find("first question"), std::string::npos);
}

TEST(DialogKeyLoops, NoticeStaysUntilARealKey) {
    EditorOnFakeScreen f({"text"});
    f.screen.push_interrupt();
    f.screen.push_resize(20, 60);
    f.screen.push_keys("q");
    f.screen.push_keys("z");
    f.ed._mid_notice(NOTICE);
    // Only the q was taken; the z is left for the editor.
    EXPECT_EQ(f.screen.pending_keys(), 1u);
    EXPECT_EQ(f.ed._pending_main_ch, -1);
    // Box 43 wide on 60 columns: left column 8, top row 8.
    EXPECT_EQ(f.screen.row(9).substr(8), " " + utf8_encode(NOTICE) + "   " + std::string(9, ' '));
}

TEST(DialogKeyLoops, PromptBarKeepsItsTextAndMovesToTheNewBottomRow) {
    EditorOnFakeScreen f({"text"});
    f.screen.push_keys("ab");
    f.screen.push_interrupt();
    f.screen.push_resize(10, 50);
    f.screen.push_keys("c\r");
    EXPECT_EQ(f.ed._prompt(U"Find: "), Text(U"abc"));
    EXPECT_EQ(f.screen.row_trimmed(9), " Find: abc");
}

TEST(DialogKeyLoops, ViewerWrapsAgainToTheNewWidth) {
    EditorOnFakeScreen f({""}, 20, 40);
    f.screen.push_key(KEY_DOWN);
    f.screen.push_interrupt();
    f.screen.push_resize(20, 13);
    f.screen.push_keys("q");
    std::vector<Text> text = numbered(30);
    text.insert(text.begin(), U"alpha beta gamma delta");
    EXPECT_EQ(f.ed._overlay_scroll(U"Help", text), 'q');
    // Wrap width 10: the first entry now takes two rows; the view kept its
    // place one row down.
    EXPECT_EQ(f.screen.row_trimmed(1), "  gamma");
    EXPECT_EQ(f.screen.row_trimmed(2), "  delta");
    EXPECT_EQ(f.ed._overlay_top, 0);  // reset as the view closes
}

TEST(DialogKeyLoops, LostTerminalEndsEveryDialog) {
    const std::vector<std::pair<const char*, std::function<void(Editor&)>>> dialogs = {
        {"question box", [](Editor& e) { e._mid_prompt(QUESTION, 1, U"ync"); }},
        {"notice", [](Editor& e) { e._mid_notice(NOTICE); }},
        {"prompt bar", [](Editor& e) { e._prompt(U"Find: "); }},
        {"viewer", [](Editor& e) { e._overlay_scroll(U"Help", numbered(50)); }},
    };
    for (const auto& [name, open] : dialogs) {
        EditorOnFakeScreen f({"text"});
        f.screen.push_interrupt();
        f.screen.push_resize(12, 40);
        f.screen.end_input();
        // Each read gives up at once; the dialog neither spins nor answers.
        EXPECT_THROW(open(f.ed), TerminalLost) << name;
        EXPECT_LT(f.screen.failed_reads, 1000) << name;
    }
}

}  // namespace
