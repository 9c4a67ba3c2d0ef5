// Where a read of a line stops, what it takes into st and what it leaves for the next read.
#include "line_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Bytes standing in for standard input; counts how many have been read.
struct Feed {
  std::string bytes;
  std::size_t next = 0;
  int operator()() {
    if (next == bytes.size()) return -1;
    return static_cast<unsigned char>(bytes[next++]);
  }
};

// st before the first read, so that a read which takes no token shows.
constexpr std::int64_t earlier = -5;

struct Read {
  readEnd end;
  std::optional<std::int64_t> st;  // the value st parses to after the read
  std::size_t taken;               // bytes of the input taken by this read and those before it
};

struct ReadCase {
  std::string name;
  std::string input;
  std::vector<Read> reads;
};

// Runs the row's reads one after another on the same input.
void expectReads(const ReadCase& row) {
  SCOPED_TRACE(row.name);
  Feed feed{row.input};
  charInput input;
  token st = tokenOf(std::to_string(earlier));
  for (std::size_t i = 0; i < row.reads.size(); ++i) {
    SCOPED_TRACE("read " + std::to_string(i + 1));
    EXPECT_EQ(readLine(input, feed, st), row.reads[i].end);
    EXPECT_EQ(tokenValue(st), row.reads[i].st);
    EXPECT_EQ(feed.next - static_cast<std::size_t>(input.count), row.reads[i].taken);
  }
}

TEST(LineReader, TakesTheFirstTokenOfALineAndNoMore) {
  using enum readEnd;
  // clang-format off
  const ReadCase cases[] = {
      {"one token", "21\nx", {{stopped, 21, 3}}},
      {"blanks around the token", " \t21  \nx", {{stopped, 21, 7}}},
      {"carriage return before the line feed", "21\r\nx", {{stopped, 21, 4}}},
      {"Unicode blanks", "\u00A0\u300021\u2003\u0085\u202F\nx", {{stopped, 21, 16}}},
      {"empty line keeps st", "\nx", {{stopped, earlier, 1}}},
      {"blank line keeps st", " \u3000\r\nx", {{stopped, earlier, 6}}},
      {"two tokens", "21 34\n", {{stopped, 21, 4}, {stopped, 4, 6}}},
      {"second token of one character", "21 3\n", {{stopped, 21, 4}, {stopped, 21, 5}}},
      {"second token is taken whole character",
       "21 ж9\n",
       {{stopped, 21, 5}, {stopped, 9, 7}}},
      {"three tokens", "1 2 3\n", {{stopped, 1, 3}, {stopped, 3, 6}}},
      {"lone carriage return is a blank", "2\r1\n", {{stopped, 2, 3}, {stopped, 2, 4}}},
      {"NUL is part of a token", std::string("7\0" "8 \n", 5), {{stopped, 7, 5}}},
      {"last line without line end", "21", {{endedAfterToken, 21, 2}, {ended, 21, 2}}},
      {"blanks after the last token", "21 \t", {{endedAfterToken, 21, 4}}},
      {"nothing left", "", {{ended, earlier, 0}, {ended, earlier, 0}}},
      {"blanks then end", "  ", {{ended, earlier, 2}}},
  };
  // clang-format on
  for (const ReadCase& row : cases) expectReads(row);
}

TEST(LineReader, TreatsIllFormedBytesAsCharactersAndKeepsLineEnds) {
  using enum readEnd;
  // clang-format off
  const ReadCase cases[] = {
      {"ill-formed byte ends the number", "7\xFF" "8\n", {{stopped, 7, 4}}},
      {"ill-formed byte before the digits", "\xFF" "7\n", {{stopped, std::nullopt, 3}}},
      {"line feed after a cut sequence still ends the line",
       "7\xE2\x80\n8\n",
       {{stopped, 7, 4}, {stopped, 8, 6}}},
      {"cut sequence after the token leaves the line end for the next read",
       "21 \xE2\n",
       {{stopped, 21, 4}, {stopped, 21, 5}}},
      {"cut sequence after the token leaves the bytes after its lead",
       "21 \xF0\x9F\x98" "5\n",
       {{stopped, 21, 4}, {stopped, std::nullopt, 8}}},
      {"cut sequence at the end of input",
       "21 \xE2\x80",
       {{stopped, 21, 4}, {endedAfterToken, std::nullopt, 5}}},
  };
  // clang-format on
  for (const ReadCase& row : cases) expectReads(row);
}

TEST(LineReader, ReadsNoFurtherThanItTakesFromWellFormedInput) {
  Feed feed{"21 34 56\n"};
  charInput input;
  token st;
  readLine(input, feed, st);
  EXPECT_EQ(feed.next, 4U);
  EXPECT_EQ(input.count, 0);
}

}  // namespace
