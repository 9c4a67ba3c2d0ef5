// Decoding the console's UTF-16 one character at a time, and the UTF-8 it is handed on as.
#include "utf16.h"

#include <gtest/gtest.h>

#include <string>

#include "utf8.h"

namespace {

// Checks decodeUtf16 on single calls, then on whole strings through asUtf8, which calls it
// repeatedly and encodes each result with encodeUtf8. A result's length is the number of units
// used up, and the caller moves on by it. Length 0 means a high surrogate stands last and more
// input may still come. An unpaired surrogate gives U+FFFD and uses one unit, so the unit after it
// is decoded afresh.
TEST(Utf16, DecodesOneCharacterOrOneUnpairedSurrogate) {
  const struct {
    std::string name;
    std::u16string units;
    bool inputEnded;
    decoded expected;
  } cases[] = {
      {"ASCII", u"7", false, {1, U'7'}},
      {"Cyrillic", u"ж", false, {1, U'ж'}},
      {"just below the surrogates", u"\uD7FF", false, {1, 0xD7FF}},
      {"just above the surrogates", u"\uE000", false, {1, 0xE000}},
      {"a pair", u"\U0001F600", false, {2, 0x1F600}},
      {"the smallest pair", {0xD800, 0xDC00}, false, {2, 0x10000}},
      {"the largest pair", {0xDBFF, 0xDFFF}, false, {2, 0x10FFFF}},
      {"high surrogate waits for more", {0xD83D}, false, {0, 0}},
      {"high surrogate at the end of input", {0xD83D}, true, {1, 0xFFFD}},
      {"lone low surrogate", {0xDE00}, false, {1, 0xFFFD}},
      {"low surrogate before a high one", {0xDE00, 0xD83D}, false, {1, 0xFFFD}},
      {"high surrogate before a high one", {0xD83D, 0xD83D}, false, {1, 0xFFFD}},
      {"high surrogate before a letter", {0xD83D, u'x'}, false, {1, 0xFFFD}},
      {"high surrogate before the line end", {0xD83D, u'\n'}, false, {1, 0xFFFD}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const decoded got =
        decodeUtf16(row.units.data(), static_cast<int>(row.units.size()), row.inputEnded);
    EXPECT_EQ(got.length, row.expected.length);
    EXPECT_EQ(got.codePoint, row.expected.codePoint);
  }
}

// Decodes units as the console reads them, one character at a time with at most two units at
// hand, and hands the characters on as UTF-8.
std::string asUtf8(const std::u16string& units) {
  std::string text;
  // The step is the decoded length, 1 or 2, so the header has no increment.
  for (std::size_t at = 0; at < units.size();) {
    const int count = units.size() - at >= 2 ? 2 : 1;
    // A lone last unit is passed as ended input. Otherwise a high surrogate there would give
    // length 0 and the loop would never finish.
    const decoded got = decodeUtf16(units.data() + at, count, count == 1);
    text += encodeUtf8(got.codePoint);
    at += static_cast<std::size_t>(got.length);
  }
  return text;
}

// In the first row, D83D D83D gives U+FFFD with length 1; the next call starts at the second D83D,
// pairs it with DE00 and gives U+1F600.
TEST(Utf16, AnUnpairedSurrogateSpoilsNoCharacterAfterIt) {
  const struct {
    std::string name;
    std::u16string units;
    std::string utf8;
  } cases[] = {
      {"lone high surrogate, then a pair",
       {0xD83D, 0xD83D, 0xDE00},
       "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"lone low surrogate, then a pair", {0xDE00, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"lone high surrogate, then the line end", {0xD83D, u'\r', u'\n'}, "\xEF\xBF\xBD\r\n"},
      {"lone high surrogate last", {u'5', 0xD83D}, "5\xEF\xBF\xBD"},
      {"Cyrillic, then two pairs", u"да\U0001F600\U0001F600", "да\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(asUtf8(row.units), row.utf8);
  }
}

}  // namespace
