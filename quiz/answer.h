// An answer token as the game keeps it: only what decides its value as a "%d" number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Where a token's parse stands.
enum class tokenPhase {
  empty,        // no character yet
  sign,         // a sign, no digit yet
  digits,       // in the run of digits
  afterDigits,  // the run ended; the rest is ignored
  noNumber,     // cannot be a number any more
};

// The game never shows a token, it only parses it: an optional sign, then decimal digits, and
// whatever follows them is ignored. So instead of the text, a token keeps the parse as it
// stands, and a token of any length takes the same few bytes.
struct token {
  tokenPhase phase = tokenPhase::empty;
  bool negative = false;        // the sign was a minus
  std::uint64_t magnitude = 0;  // the digits' value, while it stays within 2^63
  bool tooLarge = false;        // the digits' value passed 2^63
};

// Adds one character to the end of parsed.
void appendToToken(token& parsed, char32_t character);

// The token made of text's characters; bytes past ASCII are never digits or signs, so the
// bytes of UTF-8 text serve for its characters.
token tokenOf(std::string_view text);

// The token's value as a signed 64-bit "%d" number; nothing when the token is empty, has no
// digit after its optional sign, or its value does not fit.
std::optional<std::int64_t> tokenValue(const token& parsed);
