// Parsing an answer as a signed decimal number, one character at a time.
#include "answer.h"

#include <limits>

namespace {

// The largest magnitude a signed 64-bit value can have: that of its minimum.
constexpr std::uint64_t magnitudeLimit = std::uint64_t{1} << 63;

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

void appendDigit(token& parsed, char32_t c) {
  const std::uint64_t digit = c - U'0';
  // Once past the limit the value can never fit again, and leading zeros keep it at 0.
  if (parsed.tooLarge || parsed.magnitude > (magnitudeLimit - digit) / 10) {
    parsed.tooLarge = true;
  } else {
    parsed.magnitude = parsed.magnitude * 10 + digit;
  }
}

}  // namespace

void appendToToken(token& parsed, char32_t character) {
  switch (parsed.phase) {
    case tokenPhase::empty:
      if (character == U'+' || character == U'-') {
        parsed.negative = character == U'-';
        parsed.phase = tokenPhase::sign;
        return;
      }
      [[fallthrough]];
    case tokenPhase::sign:
    case tokenPhase::digits:
      if (isDigit(character)) {
        appendDigit(parsed, character);
        parsed.phase = tokenPhase::digits;
      } else {
        parsed.phase =
            parsed.phase == tokenPhase::digits ? tokenPhase::afterDigits : tokenPhase::noNumber;
      }
      return;
    case tokenPhase::afterDigits:
    case tokenPhase::noNumber:
      return;
  }
}

token tokenOf(std::string_view text) {
  token parsed;
  for (const char c : text) appendToToken(parsed, static_cast<unsigned char>(c));
  return parsed;
}

std::optional<std::int64_t> tokenValue(const token& parsed) {
  if (parsed.phase != tokenPhase::digits && parsed.phase != tokenPhase::afterDigits) {
    return std::nullopt;
  }
  if (parsed.tooLarge) return std::nullopt;
  if (parsed.negative) return static_cast<std::int64_t>(0 - parsed.magnitude);
  if (parsed.magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(parsed.magnitude);
}
