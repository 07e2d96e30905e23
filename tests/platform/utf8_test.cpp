#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

TEST(Utf8, RoundTripsEveryPlane) {
    Text t = U"a\u00e9\u20ac\U0001F600z";
    EXPECT_EQ(utf8_encode(t), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z");
    EXPECT_EQ(utf8_decode(utf8_encode(t)), t);
}

// The valid length stops where strict decoding reports the first bad byte,
// also past a run of ASCII longer than a machine word.
TEST(Utf8, StrictRejectsMalformed) {
    const std::string ascii = "0123456789abcdef";
    const char* bad[] = {"\x80", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff", "a\xe2\x82"};
    for (const char* b : bad) {
        for (const std::string& text : {std::string(b), ascii + "\xc3\xa9" + b + "z"}) {
            SCOPED_TRACE(text);
            try {
                utf8_decode(text);
                ADD_FAILURE() << "no error";
            } catch (const Utf8Error& e) {
                EXPECT_EQ(utf8_valid_length(text), e.offset);
            }
        }
    }
    EXPECT_EQ(utf8_valid_length(ascii + "\xf0\x9f\x98\x80" + ascii), 2 * ascii.size() + 4);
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

// ASCII bytes always stand for themselves and end any bad sequence, so
// decoding may be cut at them: a long text decodes like its pieces.
TEST(Utf8, LongAsciiRunsDecodeLikeTheirPieces) {
    const std::string pieces[] = {"abcdefgh", "x", "0123456789abcdef", "\xc3\xa9", "\xe2\x82", "\xff",
                                  "\xf0\x9f\x98\x80", "\xed\xa0\x80", "\x80"};
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        for (int k = static_cast<int>(rng() % 20); k > 0; --k) bytes += pieces[rng() % std::size(pieces)];
        Text expected;
        std::string run;  // bytes from 0x80 up, decoded together
        for (unsigned char c : bytes + ' ') {
            if (c >= 0x80) {
                run += static_cast<char>(c);
                continue;
            }
            expected += utf8_decode_replace(run);
            run.clear();
            expected += static_cast<char32_t>(c);
        }
        expected.pop_back();
        ASSERT_EQ(utf8_decode_replace(bytes), expected) << testing::PrintToString(bytes);
    }
}

// The size worked out ahead (Replace All weighs its result with it) is what
// the encoder then writes, also where it writes U+FFFD instead.
TEST(Utf8, EncodedSizeIsWhatTheEncoderWrites) {
    const Text cases[] = {U"", U"abc", U"caf\u00e9", U"\u20ac\u4e2d", U"\U0001F600x",
                          Text{char32_t(0xD800), char32_t(0x110000), U'a'}};
    for (const Text& t : cases) EXPECT_EQ(utf8_encoded_size(t), utf8_encode(t).size());
}
