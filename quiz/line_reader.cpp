// The rules that say where a read of a line stops.
#include "line_reader.h"

bool takeChar(LinePhase& phase, char32_t character, Token& st) {
  // A carriage return before the line feed is a blank like any other, so a line ending in
  // carriage return and line feed reads like one ending in a line feed.
  if (character == U'\n') return true;
  const bool blank = isBlank(character);
  switch (phase) {
    case LinePhase::leadingBlanks:
      if (blank) return false;
      st = Token{};
      appendToToken(st, character);
      phase = LinePhase::token;
      return false;
    case LinePhase::token:
      if (blank) {
        phase = LinePhase::trailingBlanks;
      } else {
        appendToToken(st, character);
      }
      return false;
    case LinePhase::trailingBlanks:
      return !blank;
  }
  return true;
}
