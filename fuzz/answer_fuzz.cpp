// Fuzzes the answer parser against a reference that checks the 64-bit range digit by digit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "allocations.h"
#include "answer.h"

namespace {

// "%d" read the slow and obvious way: an optional sign, the run of ASCII digits after it,
// leading zeros dropped, and the rest compared as a decimal string with the limit.
std::optional<std::int64_t> referenceValue(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0) return std::nullopt;
  std::string_view number = text.substr(0, digits);
  while (number.size() > 1 && number[0] == '0') number.remove_prefix(1);
  const std::string_view limit = negative ? "9223372036854775808" : "9223372036854775807";
  if (number.size() > limit.size() || (number.size() == limit.size() && number > limit)) {
    return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  for (const char digit : number) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  // -2^63 has no positive counterpart, so it is built from -(2^63 - 1) - 1.
  if (magnitude == 0) return 0;
  return -static_cast<std::int64_t>(magnitude - 1) - 1;
}

void expectSame(std::optional<std::int64_t> parsed, std::optional<std::int64_t> expected) {
  if (parsed != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  installAllocationCounter();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The input's bytes as the token's characters, as the game's own verdict words reach it.
  allocationCount = 0;
  const token fromBytes = tokenOf(text);
  if (allocationCount != 0) std::abort();
  expectSame(tokenValue(fromBytes), referenceValue(text));

  // The input as whole code points, as the reader hands them over: any value past ASCII, up to
  // the reader's mark for an ill-formed byte, is neither digit nor sign.
  token fromCodePoints;
  std::string asText;
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    const char32_t character =
        static_cast<char32_t>(data[i]) | static_cast<char32_t>(data[i + 1]) << 8 |
        static_cast<char32_t>(data[i + 2]) << 16 | static_cast<char32_t>(data[i + 3]) << 24;
    allocationCount = 0;
    appendToToken(fromCodePoints, character);
    if (allocationCount != 0) std::abort();
    asText += character < 0x80 ? static_cast<char>(character) : 'x';
  }
  expectSame(tokenValue(fromCodePoints), referenceValue(asText));
  return 0;
}
