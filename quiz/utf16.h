// UTF-16 as the Windows console hands it over, decoded one character at a time.
#pragma once

#include "utf8.h"

// Stands for a surrogate that is not half of a pair; the game takes it as a character of a token.
inline constexpr char32_t replacementCharacter = 0xFFFD;

// Decodes the character that starts units[0], given count > 0 units read so far; the length is
// in units. A high surrogate and the low one after it make one character. Any other surrogate is
// a replacementCharacter of its own, and the unit after a lone high surrogate is left to start
// the next character. While a high surrogate waits for the unit after it the length is 0, unless
// inputEnded.
decoded decodeUtf16(const char16_t* units, int count, bool inputEnded);
