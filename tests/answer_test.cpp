// Parsing answers as "%d" numbers, kept as a running parse rather than as text.
#include "answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct ParseCase {
  // A std::string rather than a C string, so that a row can hold a NUL: those rows pass their
  // length, and split the literal so that \0 and 7 are not read as one octal escape.
  std::string text;
  std::optional<std::int64_t> value;
};

// The number is an optional sign and the digits right after it, up to the first other character.
// One past either 64-bit limit gives no value, not the nearest limit.
TEST(Answer, ParsesLikeDecimalScanf) {
  // clang-format off
  const ParseCase cases[] = {
      {"21", 21},
      {"+21", 21},
      {"-3", -3},
      {"007", 7},
      {"010", 10},
      {"0", 0},
      {"-0", 0},
      {"21abc", 21},
      {"21-3", 21},
      {"4+", 4},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"+0009223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"18446744073709551637", std::nullopt},  // 2^64 + 21 must not wrap round to 21
      {"99999999999999999999999999x", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"+-3", std::nullopt},
      {"--3", std::nullopt},
      {"a21", std::nullopt},
      {"٣", std::nullopt},  // only ASCII digits are digits
      {std::string("\0" "7", 2), std::nullopt},
      {std::string("7\0" "7", 3), 7},
      {"Восхитительно", std::nullopt},
  };
  // clang-format on
  for (const ParseCase& row : cases) {
    SCOPED_TRACE("text \"" + row.text + "\"");
    EXPECT_EQ(tokenValue(tokenOf(row.text)), row.value);
  }
}

TEST(Answer, StaysExactWhateverItsLength) {
  EXPECT_EQ(tokenValue(tokenOf(std::string(100000, '0') + "7")), 7);
  // Leading zeros do not count towards overflow, and the magnitude 2^63 fits only because of the
  // minus sign.
  EXPECT_EQ(tokenValue(tokenOf("-" + std::string(100000, '0') + "9223372036854775808")), INT64_MIN);
  EXPECT_EQ(tokenValue(tokenOf("12" + std::string(100000, 'x'))), 12);
  EXPECT_EQ(tokenValue(tokenOf(std::string(100000, '9'))), std::nullopt);
}

// The ж ends the number for good: the 7 after it is ignored, giving -42 and not -427.
TEST(Answer, TakesCharactersOneAtATime) {
  token parsed;
  for (const char32_t c : {U'-', U'4', U'2', U'ж', U'7'}) appendToToken(parsed, c);
  EXPECT_EQ(tokenValue(parsed), -42);
}

}  // namespace
