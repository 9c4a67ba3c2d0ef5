// How one read takes a line's first token from the input, one character at a time.
#pragma once

#include <array>
#include <optional>

#include "answer.h"
#include "utf8.h"

// How a read ended.
enum class readEnd {
  stopped,          // where the reading rules stop it
  endedAfterToken,  // the input ended after a token, which was taken all the same
  ended,            // the input ended before a token
};

// Where a read stands in its line.
enum class linePhase {
  leadingBlanks,   // before the token
  token,           // in the token
  trailingBlanks,  // after the token
};

// The input as characters. Nothing stays here between reads, except in ill-formed UTF-8: the
// end of a sequence cut short shows only in the byte after it, and a pipe cannot be peeked,
// so the up to three bytes read past such a character wait here for the next read.
struct charInput {
  std::array<unsigned char, 4> bytes{};  // read but not yet taken, oldest first
  int count = 0;                         // how many of bytes are held
  bool ended = false;                    // the input has ended; nothing more is read
};

// Takes one character of a line. Blanks before the token are skipped; the token replaces st;
// after it blanks are skipped up to the line feed, which ends the read, and any other character
// is taken too and ends it. Returns true when the read stops after this character.
bool takeChar(linePhase& phase, char32_t character, token& st);

// The next character of the input, or nothing once the input has ended. nextByte() returns
// the next input byte, or -1 at the end of the input.
template <typename byteSource>
std::optional<char32_t> nextChar(charInput& input, byteSource& nextByte) {
  for (;;) {
    if (input.count > 0) {
      const decoded front = decodeUtf8(input.bytes.data(), input.count, input.ended);
      if (front.length > 0) {
        input.count -= front.length;
        for (int i = 0; i < input.count; ++i) input.bytes[i] = input.bytes[i + front.length];
        return front.codePoint;
      }
    } else if (input.ended) {
      return std::nullopt;
    }
    const int byte = nextByte();
    if (byte < 0) {
      input.ended = true;
    } else {
      input.bytes[input.count++] = static_cast<unsigned char>(byte);
    }
  }
}

// One read of a line into st, by the rules of takeChar: takes no character past the point
// where they stop it, and stops at once when the input has ended.
template <typename byteSource>
readEnd readLine(charInput& input, byteSource&& nextByte, token& st) {
  linePhase phase = linePhase::leadingBlanks;
  for (;;) {
    const std::optional<char32_t> character = nextChar(input, nextByte);
    if (!character) {
      return phase == linePhase::leadingBlanks ? readEnd::ended : readEnd::endedAfterToken;
    }
    if (takeChar(phase, *character, st)) return readEnd::stopped;
  }
}
