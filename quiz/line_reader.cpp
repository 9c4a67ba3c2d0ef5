// The rules that say where a read of a line stops.
#include "line_reader.h"

bool takeChar(linePhase& phase, char32_t character, token& st) {
  // A carriage return before the line feed is a blank like any other, so a line ending in
  // carriage return and line feed reads like one ending in a line feed.
  if (character == U'\n') return true;
  const bool blank = isBlank(character);
  switch (phase) {
    case linePhase::leadingBlanks:
      if (blank) return false;
      st = token{};
      appendToToken(st, character);
      phase = linePhase::token;
      return false;
    case linePhase::token:
      if (blank) {
        phase = linePhase::trailingBlanks;
      } else {
        appendToToken(st, character);
      }
      return false;
    case linePhase::trailingBlanks:
      return !blank;
  }
  return true;
}
