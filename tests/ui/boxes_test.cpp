#include "navigate/fixture.h"
#include "tables/keycodes.h"

namespace {

const Text EXIT_Q = U"Unsaved changes. Save before exit? [y/n/c]";
const Text FORMAT_Q = U"Formatting (bold/italic/page breaks) will be lost. Save anyway? [y/n]: ";
const std::string RULE48 = [] {
    std::string s;
    for (int i = 0; i < 48; ++i) s += "─";
    return s;
}();

TEST(QuestionBox, CentredOnFullScreen) {
    EditorOnFakeScreen f;
    f.screen.push_key('n');
    EXPECT_EQ(f.ed._mid_prompt(EXIT_Q, 1, U"ync"), Text(U"n"));
    EXPECT_EQ(f.screen.row_trimmed(9), "");
    EXPECT_EQ(f.screen.row_trimmed(10), std::string(16, ' ') + RULE48);
    EXPECT_EQ(f.screen.row(11).substr(16, 48), std::string(" ") + utf8_encode(EXIT_Q) + "     ");
    EXPECT_EQ(f.screen.row_trimmed(12), std::string(16, ' ') + RULE48);
    EXPECT_EQ(f.screen.cell(11, 16).attr, color_pair(PAIR_PROMPT));
    EXPECT_EQ(f.screen.cell(11, 59).attr, color_pair(PAIR_PROMPT) | ATTR_REVERSE);
    EXPECT_EQ(f.screen.cursor_y(), 11);
    EXPECT_EQ(f.screen.cursor_x(), 59);
}

// A question wider than the screen is broken at spaces onto rows of its own,
// so that its choices stay in view with the answer after them.
TEST(QuestionBox, NarrowScreenWrapsQuestion) {
    EditorOnFakeScreen f({""}, 24, 40);
    f.screen.push_key(27);
    EXPECT_EQ(f.ed._mid_prompt(FORMAT_Q, 1, U"yn"), std::nullopt);
    // "Formatting (bold/italic/page breaks) will be lost. Save anyway? [y/n]: "
    // in 32 cells a row: three rows between the rules, the box centred.
    std::string rule = "  ";
    for (int i = 0; i < 36; ++i) rule += "─";
    auto inside = [](std::string text) {
        text.resize(34, ' ');
        return " " + text + " ";
    };
    EXPECT_EQ(f.screen.row_trimmed(9), rule);
    EXPECT_EQ(f.screen.row(10).substr(2, 36), inside("Formatting (bold/italic/page"));
    EXPECT_EQ(f.screen.row(11).substr(2, 36), inside("breaks) will be lost. Save"));
    EXPECT_EQ(f.screen.row(12).substr(2, 36), inside("anyway? [y/n]: "));
    EXPECT_EQ(f.screen.row_trimmed(13), rule);
    EXPECT_EQ(f.screen.cursor_y(), 12);
    EXPECT_EQ(f.screen.cursor_x(), 2 + 1 + 15);
    // Too low a screen for the rows: cut on one row as before.
    EditorOnFakeScreen low({""}, 4, 40);
    low.screen.push_key(27);
    EXPECT_EQ(low.ed._mid_prompt(FORMAT_Q, 1, U"yn"), std::nullopt);
    EXPECT_EQ(low.screen.row(1).substr(2, 36), std::string(" ") + utf8_encode(FORMAT_Q.substr(0, 34)) + " ");
}

// The ": " that ends a question is no word of its own: wherever the question
// wraps, the answer cell follows its last words on their row. 22 columns break
// the question just before that ": "; the widths around it move the break.
TEST(QuestionBox, AnswerCellStaysWithTheLastWords) {
    EditorOnFakeScreen f({""}, 16, 22);
    f.screen.push_key('n');
    f.ed._mid_prompt(FORMAT_Q, 1, U"yn");
    // 18 cells wide, 14 a row; the long word is cut as ever.
    std::string rule = "  ";
    for (int i = 0; i < 18; ++i) rule += "─";
    EXPECT_EQ(f.screen.row_trimmed(4), rule);
    EXPECT_EQ(f.screen.row_trimmed(10), rule);
    const std::vector<std::string> rows = {"Formatting", "(bold/italic/pag", "breaks) will", "be lost. Save",
                                           "anyway? [y/n]:"};
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(f.screen.row_trimmed(5 + static_cast<int>(i)), "   " + rows[i]);
    EXPECT_EQ(f.screen.cursor_y(), 9);
    EXPECT_EQ(f.screen.cursor_x(), 3 + 15);

    const Text overwrite_q = U"'chapter-one.txt' already exists. Overwrite? [y/n]: ";
    EditorOnFakeScreen g;
    for (const Text& q : {FORMAT_Q, overwrite_q}) {
        for (int w = 18; w <= 80; ++w) {
            g.screen.resizeterm(24, w);
            g.screen.push_key('n');
            g.ed._mid_prompt(q, 1, U"yn");
            const int y = g.screen.cursor_y(), x = g.screen.cursor_x();
            const Text row = g.screen.row_text(y);
            SCOPED_TRACE(utf8_encode(q) + " at " + std::to_string(w) + " columns\n" + g.screen.dump());
            EXPECT_EQ(utf8_encode(row.substr(std::max(x - 7, 0), 7)), "[y/n]: ");
            EXPECT_EQ(g.screen.cell(y, x).attr, color_pair(PAIR_PROMPT) | ATTR_REVERSE);
            // The bottom rule comes next: no row of the box below the answer's.
            EXPECT_EQ(utf8_encode(g.screen.row_text(y + 1).substr(x, 1)), "─");
        }
    }
}

struct AnswerCase {
    const char* name;
    std::vector<int> keys;
    std::optional<int> max_chars;
    std::optional<Text> allowed;
    std::optional<Text> want;
    size_t keys_left = 0;
};

TEST(QuestionBox, Answers) {
    const std::vector<AnswerCase> cases = {
        {"capital kept", {'Y'}, 1, U"ync", U"Y"},
        {"letter not allowed ignored", {'x', 'c'}, 1, U"ync", U"c"},
        {"enter before a letter is empty text", {13}, 1, U"ync", U""},
        {"lone escape is none", {27}, 1, U"ync", std::nullopt},
        // An arrow key closes the box and none of its codes are left over
        // to be typed into the document.
        {"arrow key consumed whole", {27, '[', 'A', 'z'}, 1, U"ync", std::nullopt, 1},
        {"backspace with nothing typed", {127, 'n'}, 1, U"yn", U"n"},
        {"non-ascii bytes ignored", {0xC3, 0xA9, 'y'}, 1, U"yn", U"y"},
        {"no limit: enter returns all", {'a', 'b', 'c', 'd', 'e', 'f', 8, 13}, std::nullopt, std::nullopt, U"abcde"},
        {"limit zero accepts nothing", {'y', 13}, 0, std::nullopt, U""},
        {"empty allowed accepts nothing", {'y', 27}, 1, U"", std::nullopt},
    };
    for (const auto& c : cases) {
        EditorOnFakeScreen f;
        for (int k : c.keys) f.screen.push_key(k);
        EXPECT_EQ(f.ed._mid_prompt(U"Go? [y/n]", c.max_chars, c.allowed), c.want) << c.name;
        EXPECT_EQ(f.screen.pending_keys(), c.keys_left) << c.name;
    }
}

TEST(QuestionBox, LongAnswerShowsOnlyWhatFitsAndCursorFollows) {
    EditorOnFakeScreen f({""}, 24, 40);
    f.screen.push_keys("abcdefghij");
    f.screen.push_key(13);
    // Question of 40 chars: box 36 wide, no room for the answer.
    Text q(40, U'q');
    EXPECT_EQ(f.ed._mid_prompt(q), Text(U"abcdefghij"));
    EXPECT_EQ(f.screen.row(11).find('a'), std::string::npos);
    EXPECT_EQ(f.screen.cursor_x(), 39);
}

TEST(QuestionBox, TinyScreensStillAnswer) {
    for (auto [h, w] : std::vector<std::pair<int, int>>{{1, 1}, {2, 3}, {1, 80}, {24, 5}, {3, 2}}) {
        EditorOnFakeScreen f({""}, h, w);
        f.screen.push_key('y');
        EXPECT_EQ(f.ed._mid_prompt(EXIT_Q, 1, U"ync"), Text(U"y")) << h << "x" << w;
    }
    // Under three rows the box is above the screen; the cursor cell is on row 0.
    EditorOnFakeScreen f({""}, 2, 80);
    f.screen.push_key('y');
    f.ed._mid_prompt(EXIT_Q, 1, U"ync");
    EXPECT_EQ(f.screen.cursor_y(), 0);
    EXPECT_EQ(f.screen.cell(0, f.screen.cursor_x()).attr, color_pair(PAIR_PROMPT) | ATTR_REVERSE);
    // No rule of the box reached the screen (the editor's frame is under it).
    EXPECT_EQ(f.screen.dump().find("─"), std::string::npos);
}

TEST(Notice, CentredAndSized) {
    struct Case {
        Text msg;
        int w;
        int left;
        int width;
        std::string middle;
    };
    const Text zoom = U"Zoom not available — use Ctrl+0 in foot";
    const Text pb = U"Page breaks are not supported in plain-text formats (.txt / .md / .fountain)";
    const std::vector<Case> cases = {
        {zoom, 80, 18, 43, std::string(" ") + utf8_encode(zoom) + "   "},
        {pb, 80, 2, 76, std::string(" ") + utf8_encode(pb.substr(0, 74)) + " "},
        {U"", 80, 38, 4, "    "},
    };
    for (const auto& c : cases) {
        EditorOnFakeScreen f({""}, 24, c.w);
        f.screen.push_key('x');
        f.ed._mid_notice(c.msg);
        std::string rule;
        for (int i = 0; i < c.width; ++i) rule += "─";
        EXPECT_EQ(f.screen.row_trimmed(10), std::string(c.left, ' ') + rule) << c.width;
        EXPECT_EQ(utf8_encode(f.screen.row_text(11).substr(c.left, c.width)), c.middle);
        EXPECT_EQ(f.screen.row_trimmed(12), std::string(c.left, ' ') + rule);
        EXPECT_EQ(f.screen.cell(11, c.left).attr, color_pair(PAIR_PROMPT));
        EXPECT_EQ(f.screen.row_trimmed(13), "");
        EXPECT_EQ(f.screen.pending_keys(), 0u);
    }
}

// The box is sized and cut by cells, so its edges stay straight with wide
// characters inside.
TEST(Notice, WideCharactersKeepTheBoxStraight) {
    const Text msg = U"保存しました 日本.txt";  // 21 cells
    struct Case {
        int w, left, width;
        Text middle;
    } cases[] = {
        {80, 27, 25, U" 保存しました 日本.txt   "},
        {24, 2, 20, U" 保存しました 日本. "},  // 18 cells inside
        {22, 2, 18, U" 保存しました 日  "},    // 本 would cross the edge
        {21, 2, 17, U" 保存しました 日 "},
    };
    for (const auto& c : cases) {
        EditorOnFakeScreen f({""}, 24, c.w);
        f.screen.push_key('x');
        f.ed._mid_notice(msg);
        std::string rule;
        for (int i = 0; i < c.width; ++i) rule += "─";
        EXPECT_EQ(f.screen.row_trimmed(10), std::string(c.left, ' ') + rule) << c.w;
        EXPECT_EQ(f.screen.row_text(11), Text(c.left, U' ') + c.middle + Text(c.w - c.left - c.width, U' ')) << c.w;
    }
}

TEST(QuestionBox, WideQuestionCutByCells) {
    EditorOnFakeScreen f({""}, 24, 20);
    // 15 cells wide, 13 inside: the question cut before the ideograph that
    // would cross the edge, the cursor after it.
    f.ed._draw_mid_box(10, 2, 15, U"上書きしますか？ [y/n]", U"", 0);
    EXPECT_EQ(f.screen.row_text(11), U"   上書きします" + Text(5, U' '));
    EXPECT_EQ(f.screen.cursor_x(), 15);
    EXPECT_EQ(f.screen.cell(11, 15).attr, color_pair(PAIR_PROMPT) | ATTR_REVERSE);
    EXPECT_EQ(f.screen.cell(11, 16).attr, color_pair(PAIR_PROMPT));
}

TEST(Notice, ConsumesExactlyOneWholeKey) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        size_t left;
        KeyCode pending;
    };
    const std::vector<Case> cases = {
        {"letter", {'a', 'b'}, 1, -1},
        {"enter", {13, 'b'}, 1, -1},
        {"lone escape", {27}, 0, -1},
        {"arrow key", {27, '[', 'A', 'b'}, 1, -1},
        {"two-byte character", {0xC3, 0xA9, 'b'}, 1, -1},
        {"three-byte character", {0xE2, 0x80, 0x94, 'b'}, 1, -1},
        // A broken character: the key that follows is the editor's, not lost.
        {"lead byte then letter", {0xC3, 'b', 'c'}, 1, 'b'},
        {"stray continuation byte", {0xA9, 'b'}, 1, -1},
    };
    for (const auto& c : cases) {
        EditorOnFakeScreen f;
        for (int k : c.keys) f.screen.push_key(k);
        f.ed._mid_notice(U"Bold is not supported");
        EXPECT_EQ(f.screen.pending_keys(), c.left) << c.name;
        EXPECT_EQ(f.ed._pending_main_ch, c.pending) << c.name;
        EXPECT_FALSE(f.screen.nodelay_on()) << c.name;
    }
}

TEST(Notice, TinyScreensStillWaitForKey) {
    for (auto [h, w] : std::vector<std::pair<int, int>>{{1, 1}, {2, 80}, {24, 3}, {24, 5}, {3, 6}}) {
        EditorOnFakeScreen f({""}, h, w);
        f.screen.push_key('x');
        f.ed._mid_notice(U"Zoom not available");
        EXPECT_EQ(f.screen.pending_keys(), 0u) << h << "x" << w;
    }
    EditorOnFakeScreen f({""}, 2, 80);
    f.screen.push_key('x');
    f.ed._mid_notice(U"Zoom not available");
    EXPECT_EQ(f.screen.dump(), "\n");
}

}  // namespace
