#include "platform/utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, RoundTripsEveryPlane) {
    Text t = U"a\u00e9\u20ac\U0001F600z";
    EXPECT_EQ(utf8_encode(t), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z");
    EXPECT_EQ(utf8_decode(utf8_encode(t)), t);
}

TEST(Utf8, StrictRejectsMalformed) {
    const char* bad[] = {"\x80", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff", "a\xe2\x82"};
    for (const char* b : bad) {
        EXPECT_THROW(utf8_decode(b), Utf8Error) << b;
    }
}

TEST(Utf8, ReplaceModeGivesOneReplacementPerBadSequence) {
    EXPECT_EQ(utf8_decode_replace("a\xe2\x82z"), U"a\uFFFDz");
    EXPECT_EQ(utf8_decode_replace("\xff\xfe"), U"\uFFFD\uFFFD");
    // An encoded surrogate is three maximal subparts, as Unicode recommends.
    EXPECT_EQ(utf8_decode_replace("\xed\xa0\x80"), U"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(utf8_decode_replace("\xe0\x80\xaf"), U"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(utf8_decode_replace("\xf4\x8f\xbf"), U"\uFFFD");
}

TEST(Utf8, IncrementalCompletion) {
    char32_t cp = 0;
    EXPECT_EQ(utf8_try_complete("\xc3", cp), 0);
    EXPECT_EQ(utf8_try_complete("\xc3\xa9", cp), 1);
    EXPECT_EQ(cp, U'\u00e9');
    EXPECT_EQ(utf8_try_complete("\xc3" "a", cp), -1);
    EXPECT_EQ(utf8_try_complete("\x80", cp), -1);
}
