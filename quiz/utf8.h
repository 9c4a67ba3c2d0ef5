// UTF-8 as the game reads, writes and measures it: decoding one character at a time, encoding
// one, blanks, widths.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Stands for a byte that is not part of a well-formed UTF-8 sequence; such a byte is a
// character of its own, never a blank.
inline constexpr char32_t notACodePoint = 0xFFFFFFFF;

// What the bytes at the front of the input make.
struct decoded {
  int length = 0;          // bytes the character takes; 0 while more bytes are needed to tell
  char32_t codePoint = 0;  // the character, or notACodePoint for a lone ill-formed byte
};

// Decodes the character that starts bytes[0], given count > 0 bytes read so far. When the
// sequence needs bytes not yet read, the length is 0, unless inputEnded: then, as when a byte
// breaks the sequence, the first byte is a character of its own and the rest is left.
decoded decodeUtf8(const unsigned char* bytes, int count, bool inputEnded);

// The UTF-8 bytes of codePoint, which is a Unicode scalar value (no surrogate, not past
// U+10FFFF).
std::string encodeUtf8(char32_t codePoint);

// True for the characters with the Unicode White_Space property, the line feed included.
bool isBlank(char32_t codePoint);

// The width of well-formed UTF-8 text in code points: its bytes that do not continue a sequence.
constexpr std::size_t codePointCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++count;
  }
  return count;
}
