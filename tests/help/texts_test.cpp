/*
 * Checks the fixed text of the About and Tutorial help screens: their titles, their line counts,
 * where the empty lines fall, the rules and headings at set positions, and, for the tutorial,
 * width, tab and trailing-space limits. The helpers fetch lines counted from 1, so each expected
 * position reads as a line number of the shown text. Each test reads the global line vectors and
 * nothing else, so the tests need no order.
 */
#include "help/texts.h"

#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Counts lines equal to an empty Text. A line holding only spaces is not counted.
int empties(const std::vector<Text>& lines) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), Text()));
}

// The tests compare whole lines against these, so a rule of 59 or 61 characters fails.
const Text DOUBLE_RULE(60, U'\u2550');
const Text SINGLE_RULE(60, U'\u2500');

// Line n, counted from 1.
const Text& tut(size_t n) { return TUTORIAL_LINES.at(n - 1); }
// With n of 0, n - 1 wraps to the largest size_t, and at() throws std::out_of_range instead of
// returning a line.
const Text& about(size_t n) { return ABOUT_LINES.at(n - 1); }

// rfind starting at position 0 can only match at index 0, so this is true just when s begins with
// prefix. An empty prefix always gives true.
bool starts_with(const Text& s, const Text& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

TEST(AboutText, ShapeAndFixedLines) {
    EXPECT_EQ(ABOUT_TITLE, U"About Inkwren (\u2191\u2193 PgUp PgDn to scroll   T = Tutorial)");
    // ASSERT stops the test here on a wrong size, so the later about(46) cannot throw. The 13
    // positions checked empty below account for all 13 empties, so every other line must hold
    // text.
    ASSERT_EQ(ABOUT_LINES.size(), 46u);
    EXPECT_EQ(empties(ABOUT_LINES), 13);
    EXPECT_EQ(about(2), U" \u2500\u2500\u2500\u2500 Press T for Tutorial");
    EXPECT_TRUE(starts_with(about(4), U"\u2500\u2500\u2500\u2500 Inkwren (\""));
    EXPECT_EQ(about(13), U"\u2500\u2500\u2500\u2500 What Inkwren does");
    EXPECT_EQ(about(25), U"\u2500\u2500\u2500\u2500 What Inkwren does not do (by design)");
    EXPECT_EQ(about(35), U"\u2500\u2500\u2500\u2500 Inkwren is for writers");
    EXPECT_EQ(about(38), U"\u2500\u2500\u2500\u2500 Inkwren is free to use");
    EXPECT_EQ(about(41), U"\u2500\u2500\u2500\u2500 Feedback");
    EXPECT_TRUE(starts_with(about(45), U"\u2500\u2500\u2500\u2500 "));
    for (size_t n : {1, 3, 6, 8, 10, 12, 24, 34, 37, 40, 43, 44, 46}) EXPECT_TRUE(about(n).empty()) << n;
    for (size_t n = 14; n <= 23; ++n) EXPECT_FALSE(about(n).empty()) << n;
    for (size_t n = 26; n <= 33; ++n) EXPECT_FALSE(about(n).empty()) << n;
    // No web page or mail address of anyone: the README is the place to look.
    for (const Text& l : ABOUT_LINES) {
        // Encoding to UTF-8 bytes lets plain std::string searches find the ASCII markers.
        std::string s = utf8_encode(l);
        EXPECT_EQ(s.find('@'), std::string::npos) << s;
        EXPECT_EQ(s.find("http"), std::string::npos) << s;
        EXPECT_EQ(s.find("www."), std::string::npos) << s;
    }
    EXPECT_NE(utf8_encode(about(39)).find("README"), std::string::npos);
    EXPECT_NE(utf8_encode(about(42)).find("no e-mail support"), std::string::npos);
}

TEST(TutorialText, ShapeAndWidth) {
    EXPECT_EQ(TUTORIAL_TITLE, U"Inkwren Tutorial (\u2191\u2193 PgUp PgDn to scroll)");
    ASSERT_EQ(TUTORIAL_LINES.size(), 388u);
    EXPECT_EQ(empties(TUTORIAL_LINES), 100);
    for (size_t n = 1; n <= TUTORIAL_LINES.size(); ++n) {
        // size() counts char32_t code points, not terminal columns, so a wide character still
        // counts as one.
        EXPECT_LE(tut(n).size(), 65u) << n << ": " << utf8_encode(tut(n));
        EXPECT_EQ(tut(n).find(U'\t'), Text::npos) << n;
        // back() is only called on a non-empty line, because back() on an empty string is
        // undefined.
        if (!tut(n).empty()) {
            EXPECT_NE(tut(n).back(), U' ') << n;
        }
    }
    EXPECT_EQ(tut(2), DOUBLE_RULE);
    EXPECT_EQ(tut(3), U" INKWREN TUTORIAL");
    EXPECT_EQ(tut(4), DOUBLE_RULE);
    EXPECT_EQ(tut(385), DOUBLE_RULE);
    EXPECT_EQ(tut(386), U" End of tutorial. Press any key to return.");
    EXPECT_EQ(tut(387), DOUBLE_RULE);
    EXPECT_EQ(tut(388), U"");
}

TEST(TutorialText, ChapterFramesAndSections) {
    struct Chapter {
        size_t frame;
        const char32_t* title;
    };
    const Chapter chapters[] = {
        {10, U" 1. GETTING STARTED \u2014 THE BASICS"},
        {73, U" 2. ADVANCED FUNCTIONS"},
        {166, U" 3. EXPERT FUNCTIONS"},
        {246, U" 4. WORKING WITH THE MARKDOWN FORMAT"},
        {297, U" 5. WORKING WITH THE FOUNTAIN FORMAT"},
    };
    for (const Chapter& c : chapters) {
        EXPECT_EQ(tut(c.frame), SINGLE_RULE) << c.frame;
        EXPECT_EQ(tut(c.frame + 1), c.title) << c.frame;
        EXPECT_EQ(tut(c.frame + 2), SINGLE_RULE) << c.frame;
        EXPECT_EQ(tut(c.frame + 3), U"") << c.frame;
        EXPECT_EQ(tut(c.frame - 1), U"") << c.frame;
        EXPECT_EQ(tut(c.frame - 2), U"") << c.frame;
    }
    // Each section heading, its rule under it and the empty line that ends it.
    struct Section {
        size_t first, last;
        const char32_t* heading;
    };
    const Section sections[] = {
        {14, 32, U"Opening and saving"}, {34, 43, U"Typing and moving around"}, {45, 60, U"Finding text"},
        {62, 65, U"Undo and redo"}, {67, 70, U"Quitting"}, {77, 91, U"Selecting text"}, {93, 98, U"Clipboard"},
        {100, 105, U"Bold and italic"}, {107, 135, U"Chapters and folding"},
        {137, 141, U"Inserting another document"}, {143, 148, U"Zoom (terminal font size)"},
        {150, 155, U"Typewriter mode"}, {157, 163, U"Hiding the title and status bars"},
        {170, 182, U"Page breaks (ODT only)"}, {184, 199, U"Configuration files"},
        {201, 217, U"Keyboard shortcuts \u2014 customising"}, {219, 228, U"Cursor style"},
        {230, 235, U"Unicode character insertion"}, {237, 243, U"Working with LibreOffice documents"},
        {276, 284, U"Typical workflow"}, {286, 294, U"Tips"}, {334, 359, U"Key Fountain conventions"},
        {361, 370, U"Typical workflow"}, {372, 382, U"Tips"},
    };
    for (const Section& s : sections) {
        Text heading = s.heading;
        EXPECT_EQ(tut(s.first), heading) << s.first;
        // This heading has 34 code points, but its rule is expected to be 35 long.
        size_t rule = heading == U"Working with LibreOffice documents" ? 35 : heading.size();
        EXPECT_EQ(tut(s.first + 1), Text(rule, U'\u2500')) << s.first;
        EXPECT_FALSE(tut(s.first + 2).empty()) << s.first;
        EXPECT_FALSE(tut(s.last).empty()) << s.last;
        EXPECT_EQ(tut(s.last + 1), U"") << s.last;
    }
}

TEST(TutorialText, QuotedLines) {
    const std::pair<size_t, const char32_t*> quoted[] = {
        {18, U"    inkwren my-notes.odt"},
        {50, U"    Found 'word' at line 7  (\u2190 prev  \u2192 next)"},
        {95, U"With a selection active:"},
        {96, U"  ESC C  \u2014 copy to clipboard"},
        {97, U"  ESC X  \u2014 cut (copy and delete)"},
        {98, U"  ESC V  \u2014 paste at the cursor"},
        {112, U"    # Introduction"},
        {120, U"    Another chapter begins here."},
        {125, U"    # Introduction \u2500\u2500 Folded (ESC # to unfold)"},
        {131, U"    # Chapter One  \u2500\u2500 Folded (ESC # to unfold)"},
        {132, U"    # Chapter Two  \u2500\u2500 Folded (ESC # to unfold)"},
        {159, U"Press ESC H to cycle through bar visibility:"},
        {160, U"  both bars shown (default)"},
        {163, U"  status bar hidden only"},
        {189, U"    ~/.config/inkwren/inkwren.conf   \u2014 editor settings"},
        {190, U"    ~/.config/inkwren/keys.conf      \u2014 key bindings"},
        {212, U"    help_key: CTRL_SPACE"},
        {217, U"Valid values for both: ESC  F1-F19  CTRL_SPACE"},
        {221, U"Edit ~/.config/inkwren/inkwren.conf to change the cursor:"},
        {254, U"A Markdown document in Inkwren looks like this:"},
        {278, U"1. Open or create a .md file:  inkwren article.md"},
        {309, U"    Title: The Long Road"},
        {332, U"    I have been waiting for you."},
        {357, U"    CUT TO:"},
        {363, U"1. Create the file:  inkwren screenplay.fountain"},
        {369, U"4. Save with ESC S."},
        {379, U"    .THIS IS NOT A SCENE HEADING"},
    };
    // Text(text) copies the null-terminated literal, so the whole line is compared, leading spaces
    // included.
    for (const auto& [n, text] : quoted) EXPECT_EQ(tut(n), Text(text)) << n;
    // Four spaces, 27 rule characters, " Page Break " and two more rule characters.
    EXPECT_EQ(tut(177), U"    " + Text(27, U'\u2500') + U" Page Break \u2500\u2500");
}
