// Decoding the console's UTF-16.
#include "utf16.h"

namespace {

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

decoded decodeUtf16(const char16_t* units, int count, bool inputEnded) {
  constexpr decoded unpaired{1, replacementCharacter};
  // Widened to char32_t so that the shift and sums below are done in unsigned 32 bits.
  const char32_t first = units[0];
  if (isLowSurrogate(first)) return unpaired;
  if (!isHighSurrogate(first)) return {1, first};
  if (count < 2) return inputEnded ? unpaired : decoded{};
  const char32_t second = units[1];
  if (!isLowSurrogate(second)) return unpaired;
  // Each half carries ten bits, the high one's on top: 0xD83D 0xDE00 gives 0x10000 + 0xF400 +
  // 0x200 = 0x1F600.
  return {2, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00)};
}
