// Decoding input one character at a time, encoding one, and which characters are blanks.
#include "utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Checks the UTF-8 helpers against fixed tables: decoding one character, telling blanks, counting
// code points and encoding. Decoding returns the bytes used and the code point, with length 0 when
// a sequence so far valid needs more input. An ill-formed start uses one byte and gives
// notACodePoint, so in E2 0A the line feed is left for the next call.
struct DecodeCase {
  std::string name;
  std::string bytes;
  bool inputEnded;
  decoded expected;
};

TEST(Utf8, DecodesOneCharacterOrOneIllFormedByte) {
  // clang-format off
  const DecodeCase cases[] = {
      {"ASCII", "7", false, {1, U'7'}},
      {"NUL is a character", std::string(1, '\0'), false, {1, 0}},
      {"Cyrillic", "ж", false, {2, U'ж'}},
      {"ideographic space", "\u3000", false, {3, 0x3000}},
      {"four bytes", "\U0001F600", false, {4, 0x1F600}},
      {"largest code point", "\xF4\x8F\xBF\xBF", false, {4, 0x10FFFF}},
      {"lead waits for more", "\xE2\x80", false, {0, 0}},
      {"cut short by end of input", "\xE2\x80", true, {1, notACodePoint}},
      {"cut short by a line feed", "\xE2\n", false, {1, notACodePoint}},
      {"cut short by ASCII", "\xD0" "7", false, {1, notACodePoint}},
      {"lone continuation byte", "\x80", false, {1, notACodePoint}},
      {"overlong two-byte lead", "\xC0\xAF", false, {1, notACodePoint}},
      {"overlong three bytes", "\xE0\x80\xAF", false, {1, notACodePoint}},
      {"surrogate", "\xED\xA0\x80", false, {1, notACodePoint}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, {1, notACodePoint}},
      {"never a lead", "\xFF", false, {1, notACodePoint}},
  };
  // clang-format on
  for (const DecodeCase& row : cases) {
    SCOPED_TRACE(row.name);
    // Plain char may be signed, which would make bytes from 0x80 up negative; the decoder takes
    // them as unsigned.
    const auto* bytes = reinterpret_cast<const unsigned char*>(row.bytes.data());
    const decoded got = decodeUtf8(bytes, static_cast<int>(row.bytes.size()), row.inputEnded);
    EXPECT_EQ(got.length, row.expected.length);
    EXPECT_EQ(got.codePoint, row.expected.codePoint);
  }
}

TEST(Utf8, BlanksAreTheWhiteSpaceCharacters) {
  // 0x2000, 0x2005 and 0x200A sample one run of blanks, at both ends and inside.
  const char32_t blanks[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                             0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (const char32_t c : blanks) {
    // The cast makes the trace show the code as a number.
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    EXPECT_TRUE(isBlank(c));
  }
  // Mostly the neighbours of the blanks, such as 0x1FFF and 0x200B around that run, so a range one
  // too wide fails. notACodePoint must not count as blank either.
  const char32_t others[] = {0x00,   0x08,   0x0E,   0x1F,   0x21,         0x84,
                             0x86,   0x9F,   0x1FFF, 0x200B, 0x2027,       0x202A,
                             0x205E, 0x2060, 0x3001, 0xFEFF, notACodePoint};
  for (const char32_t c : others) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    EXPECT_FALSE(isBlank(c));
  }
}

TEST(Utf8, CountsCodePointsNotBytes) {
  EXPECT_EQ(codePointCount(""), 0U);
  EXPECT_EQ(codePointCount("50"), 2U);
  // Six Cyrillic letters of two bytes and four ASCII characters: 16 bytes, 10 code points.
  EXPECT_EQ(codePointCount("Версия 1.0"), 10U);
  EXPECT_EQ(codePointCount("╔═╗"), 3U);
}

// The length grows just after 0x7F, 0x7FF and 0xFFFF, so both sides of each step are tried: 0x7FF
// is DF BF, 0x800 is E0 A0 80.
TEST(Utf8, EncodesAtEachLengthsBounds) {
  const struct {
    char32_t codePoint;
    std::string utf8;
  } cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(row.codePoint));
    EXPECT_EQ(encodeUtf8(row.codePoint), row.utf8);
  }
}

}  // namespace
