// Decoding and encoding UTF-8, and telling blanks from the characters of a token.
#include "utf8.h"

decoded decodeUtf8(const unsigned char* bytes, int count, bool inputEnded) {
  constexpr decoded illFormed{1, notACodePoint};
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return {1, lead};

  // The second byte's range narrows after some leads, to refuse overlong forms, surrogates
  // and code points past U+10FFFF; every later byte is a plain continuation byte.
  int length = 0;
  char32_t codePoint = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return illFormed;
  }

  for (int i = 1; i < length; ++i) {
    if (i >= count) return inputEnded ? illFormed : decoded{};
    if (bytes[i] < low || bytes[i] > high) return illFormed;
    codePoint = (codePoint << 6) | (bytes[i] & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {length, codePoint};
}

std::string encodeUtf8(char32_t codePoint) {
  std::string bytes;
  const auto byte = [&bytes](char32_t value) { bytes += static_cast<char>(value); };
  if (codePoint < 0x80) {
    byte(codePoint);
  } else if (codePoint < 0x800) {
    byte(0xC0 | (codePoint >> 6));
    byte(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    byte(0xE0 | (codePoint >> 12));
    byte(0x80 | ((codePoint >> 6) & 0x3F));
    byte(0x80 | (codePoint & 0x3F));
  } else {
    byte(0xF0 | (codePoint >> 18));
    byte(0x80 | ((codePoint >> 12) & 0x3F));
    byte(0x80 | ((codePoint >> 6) & 0x3F));
    byte(0x80 | (codePoint & 0x3F));
  }
  return bytes;
}

bool isBlank(char32_t c) {
  return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}
