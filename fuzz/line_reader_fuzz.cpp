// Fuzzes the line reader: reads the whole input line by line and checks every read against a
// reference walk that says where each read must stop, what it must take and how far it may
// have read ahead.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "allocations.h"
#include "line_reader.h"

namespace {

[[noreturn]] void mismatch() { std::abort(); }

// The UTF-8 encoding of a code point, by the table every description of UTF-8 gives.
struct Encoded {
  std::array<unsigned char, 4> bytes{};
  std::size_t size = 0;
};

Encoded encode(char32_t codePoint) {
  Encoded encoded;
  auto put = [&](char32_t value) {
    encoded.bytes[encoded.size++] = static_cast<unsigned char>(value);
  };
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    put(0xC0 | codePoint >> 6);
    put(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    put(0xE0 | codePoint >> 12);
    put(0x80 | (codePoint >> 6 & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  } else {
    put(0xF0 | codePoint >> 18);
    put(0x80 | (codePoint >> 12 & 0x3F));
    put(0x80 | (codePoint >> 6 & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  }
  return encoded;
}

bool isSurrogate(char32_t codePoint) { return codePoint >= 0xD800 && codePoint <= 0xDFFF; }

// Up to three bytes and their count in one number.
std::uint32_t keyOf(const unsigned char* bytes, std::size_t size) {
  std::uint32_t key = static_cast<std::uint32_t>(size) << 24;
  for (std::size_t i = 0; i < size; ++i) {
    key |= static_cast<std::uint32_t>(bytes[i]) << (16 - 8 * i);
  }
  return key;
}

// Whether bytes begin some well-formed character without ending it: found by encoding every
// Unicode scalar value, so it needs no rule about which bytes may follow which.
bool isUnfinished(std::string_view bytes) {
  static const std::vector<bool> unfinished = [] {
    std::vector<bool> found(std::size_t{1} << 26);
    for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
      if (isSurrogate(codePoint)) continue;
      const Encoded encoded = encode(codePoint);
      for (std::size_t size = 1; size < encoded.size; ++size) {
        found[keyOf(encoded.bytes.data(), size)] = true;
      }
    }
    return found;
  }();
  return bytes.size() < 4 &&
         unfinished[keyOf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())];
}

// The code point that bytes encode in full, if they are one well-formed character: decoded
// loosely, then accepted only if encoding it again gives the same bytes.
std::optional<char32_t> wholeCharacter(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  char32_t codePoint = 0;
  if (bytes.size() == 1) {
    codePoint = lead;
  } else {
    codePoint = lead & (0x7Fu >> bytes.size());
    for (std::size_t i = 1; i < bytes.size(); ++i) {
      codePoint = codePoint << 6 | (static_cast<unsigned char>(bytes[i]) & 0x3Fu);
    }
  }
  if (codePoint > 0x10FFFF || isSurrogate(codePoint)) return std::nullopt;
  const Encoded encoded = encode(codePoint);
  if (!std::equal(bytes.begin(), bytes.end(), encoded.bytes.begin(),
                  encoded.bytes.begin() + static_cast<std::ptrdiff_t>(encoded.size),
                  [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; })) {
    return std::nullopt;
  }
  return codePoint;
}

// One character of the input as the rules see it.
struct Character {
  std::size_t start = 0;     // its first byte
  std::size_t end = 0;       // one past its last byte
  std::size_t seenUpTo = 0;  // one past the last byte that must be read to know where it ends
  bool blank = false;        // has the White_Space property
  bool lineFeed = false;     // is the line feed
};

// The White_Space characters, listed again here rather than taken from the program.
bool referenceBlank(char32_t codePoint) {
  static const std::set<char32_t> blanks = {
      0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
      0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
      0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
  };
  return blanks.contains(codePoint);
}

// Splits the input into characters: a well-formed sequence is one character; any other byte
// is a character of its own, found out at the first byte that no well-formed character could
// continue with, or at the end of the input.
std::vector<Character> characters(std::string_view input) {
  std::vector<Character> found;
  std::size_t at = 0;
  while (at < input.size()) {
    Character character{at, at + 1, at + 1};
    for (std::size_t length = 1; length <= 4; ++length) {
      if (at + length > input.size()) {
        character.seenUpTo = input.size();
        break;
      }
      const std::string_view bytes = input.substr(at, length);
      if (const std::optional<char32_t> codePoint = wholeCharacter(bytes)) {
        character = {at, at + length, at + length, referenceBlank(*codePoint), *codePoint == U'\n'};
        break;
      }
      character.seenUpTo = at + length;
      if (!isUnfinished(bytes)) break;
    }
    found.push_back(character);
    at = character.end;
  }
  return found;
}

// What one read must do.
struct ExpectedRead {
  readEnd end = readEnd::stopped;
  std::size_t nextCharacter = 0;  // the first character the next read finds
  bool tookToken = false;         // st was replaced by token
  std::string token;              // the token's bytes, when one was taken
};

ExpectedRead referenceRead(std::string_view input, const std::vector<Character>& all,
                           std::size_t next) {
  ExpectedRead read;
  auto isInLine = [&](std::size_t i) { return i < all.size() && !all[i].lineFeed; };
  while (isInLine(next) && all[next].blank) ++next;
  if (next == all.size()) return {readEnd::ended, next, false, {}};
  if (all[next].lineFeed) return {readEnd::stopped, next + 1, false, {}};
  const std::size_t tokenStart = next;
  while (isInLine(next) && !all[next].blank) ++next;
  read.tookToken = true;
  read.token =
      std::string(input.substr(all[tokenStart].start, all[next - 1].end - all[tokenStart].start));
  while (isInLine(next) && all[next].blank) ++next;
  if (next == all.size()) {
    read.end = readEnd::endedAfterToken;
    read.nextCharacter = next;
  } else {
    // The line feed, or the first character of the next token.
    read.end = readEnd::stopped;
    read.nextCharacter = next + 1;
  }
  return read;
}

bool sameToken(const token& a, const token& b) {
  return a.phase == b.phase && a.negative == b.negative && a.magnitude == b.magnitude &&
         a.tooLarge == b.tooLarge;
}

// The fuzz input as standard input, byte by byte.
struct Feed {
  std::string_view bytes;
  std::size_t next = 0;
  bool ended = false;  // -1 has been returned
  int operator()() {
    if (ended) mismatch();  // once the input has ended nothing more may be read
    if (next == bytes.size()) {
      ended = true;
      return -1;
    }
    return static_cast<unsigned char>(bytes[next++]);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  isUnfinished("");
  installAllocationCounter();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<Character> all = characters(input);
  Feed feed{input};
  charInput reader;
  token st;
  std::size_t next = 0;
  std::size_t seenUpTo = 0;
  for (;;) {
    const ExpectedRead expected = referenceRead(input, all, next);
    const token before = st;
    allocationCount = 0;
    const readEnd end = readLine(reader, feed, st);
    // A token of any length takes the same few bytes: a read allocates nothing.
    if (allocationCount != 0) mismatch();
    if (end != expected.end) mismatch();
    if (expected.tookToken) {
      for (const Character& character : characters(expected.token)) {
        if (character.blank) mismatch();
      }
      if (!sameToken(st, tokenOf(expected.token))) mismatch();
    } else if (!sameToken(st, before)) {
      mismatch();
    }

    // Taken: everything before the next character. Read: that, and whatever had to be read to
    // tell where the characters taken so far end, which is never more than three bytes on.
    const std::size_t taken =
        expected.nextCharacter < all.size() ? all[expected.nextCharacter].start : input.size();
    for (std::size_t i = next; i < expected.nextCharacter; ++i) {
      seenUpTo = std::max(seenUpTo, all[i].seenUpTo);
    }
    if (feed.next - static_cast<std::size_t>(reader.count) != taken) mismatch();
    if (feed.next != std::max(taken, seenUpTo) || feed.next > taken + 3) mismatch();
    next = expected.nextCharacter;
    if (end == readEnd::ended) break;
  }
  // Once the input has ended, every read ends at once and leaves st alone.
  const token last = st;
  if (readLine(reader, feed, st) != readEnd::ended || !sameToken(st, last)) mismatch();
  return 0;
}
