// Parsing an answer as a signed decimal number, one character at a time.
#include "answer.h"

#include <limits>

namespace {

// The largest magnitude a signed 64-bit value can have: that of its minimum.
constexpr std::uint64_t magnitudeLimit = std::uint64_t{1} << 63;

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

void appendDigit(Token& token, char32_t c) {
  const std::uint64_t digit = c - U'0';
  // Once past the limit the value can never fit again, and leading zeros keep it at 0.
  if (token.tooLarge || token.magnitude > (magnitudeLimit - digit) / 10) {
    token.tooLarge = true;
  } else {
    token.magnitude = token.magnitude * 10 + digit;
  }
}

}  // namespace

void appendToToken(Token& token, char32_t character) {
  using Phase = Token::Phase;
  switch (token.phase) {
    case Phase::empty:
      if (character == U'+' || character == U'-') {
        token.negative = character == U'-';
        token.phase = Phase::sign;
        return;
      }
      [[fallthrough]];
    case Phase::sign:
    case Phase::digits:
      if (isDigit(character)) {
        appendDigit(token, character);
        token.phase = Phase::digits;
      } else {
        token.phase = token.phase == Phase::digits ? Phase::afterDigits : Phase::noNumber;
      }
      return;
    case Phase::afterDigits:
    case Phase::noNumber:
      return;
  }
}

Token tokenOf(std::string_view text) {
  Token token;
  for (const char c : text) appendToToken(token, static_cast<unsigned char>(c));
  return token;
}

std::optional<std::int64_t> tokenValue(const Token& token) {
  using Phase = Token::Phase;
  if (token.phase != Phase::digits && token.phase != Phase::afterDigits) return std::nullopt;
  if (token.tooLarge) return std::nullopt;
  if (token.negative) return static_cast<std::int64_t>(0 - token.magnitude);
  if (token.magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(token.magnitude);
}
