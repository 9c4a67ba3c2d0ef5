// The quiz played through pipes, and a whole game at a terminal too: how answers are read,
// interrupts, end of input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "child_of_test.h"
#include "player.h"

namespace {

// A product the quiz can always ask again: 0, 1 and 10 come at most once in a run, but two
// operands from 2 to 9 can come any number of times.
bool alwaysPossible(std::int64_t product) {
  for (std::int64_t x = 2; x <= 9; ++x) {
    if (product % x == 0 && product / x >= 2 && product / x <= 9) return true;
  }
  return false;
}

std::string utf8(char32_t c) {
  std::string text;
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  return text;
}

// Answers with emptyLine, which holds no token, so each question is graded with kept, the value
// an earlier token left behind; a right answer puts its verdict word there, which counts as 0.
// Goes on until a question whose product is target, where a fault would show, has been graded;
// just one question when target may never come.
void emptyLinesUntil(Player& p, std::string_view emptyLine, std::int64_t kept,
                     std::int64_t target) {
  // Not meeting a given product of two operands from 2 to 9 in this many questions has a
  // chance below 1e-20.
  constexpr int enough = 3000;
  for (int i = 0; i < enough && !p.process.stuck; ++i) {
    const Question q = readQuestion(p);
    answer(p, emptyLine);
    expectNext(p.process, verdictFor(q, kept));
    if (q.product() == target || !alwaysPossible(target)) return;
    if (q.product() == kept) kept = 0;
  }
  if (!p.process.stuck) ADD_FAILURE() << "no question with the product " << target;
}

TEST(PlayPipes, FastGameIsWonInTenQuestions) {
  // At a terminal too: there Enter sends a carriage return, which the terminal hands over as a
  // line feed and echoes.
  for (const Via via : {Via::pipes, Via::terminal}) {
    SCOPED_TRACE(via == Via::pipes ? "through pipes" : "at a terminal");
    Player p{via};
    expectStart(p);
    answer(p, "");
    answerRight(p, 10);
    expectSummary(p, 10, 0);
    answer(p, "");
    EXPECT_EQ(readRest(p.process), "");
    expectExit(p.process, 0);
    // Every byte from the banner on has been checked, in order.
    EXPECT_EQ(p.process.taken, p.process.seen.size());
  }
}

TEST(PlayPipes, WrongAnswersCostTenPointsAndAreCounted) {
  Player p{Via::pipes};
  expectStart(p);
  answer(p, "");
  const auto answerWrong = [&] {
    const Question q = readQuestion(p);
    answer(p, std::to_string(q.product() + 1));
    expectNext(p.process, wrongText(q));
  };
  // -10, -5, -15: the score goes below zero and is kept there, so it takes thirteen fast right
  // answers more to reach 50, sixteen questions in all.
  answerWrong();
  answerRight(p, 1);
  answerWrong();
  answerRight(p, 13);
  expectSummary(p, 16, 2);
  answer(p, "");
  EXPECT_EQ(readRest(p.process), "");
  expectExit(p.process, 0);
}

struct ParseCase {
  const char* name;
  std::string token;   // the answer typed, for filled with answersTo: {answer}, {wrapped}
  std::string counts;  // what the quiz must take it for, spelled the same way
};

TEST(PlayPipes, AnswersCountAsSignedDecimalNumbers) {
  const ParseCase cases[] = {
      {"plus sign", "+{answer}", "{answer}"},
      {"leading zeros", "00{answer}", "{answer}"},
      {"text after the digits", "{answer}abc", "{answer}"},
      {"minus sign", "-{answer}", "-{answer}"},
      {"no digits", "abc", "0"},
      {"two signs", "+-{answer}", "0"},
      {"minus then plus", "-+{answer}", "0"},
      {"lone minus", "-", "0"},
      {"lone plus", "+", "0"},
      {"2^64 more than the answer", "{wrapped}", "0"},
      {"2^63", "9223372036854775808", "0"},
      {"one below -2^63", "-9223372036854775809", "0"},
      {"largest 64-bit value", "9223372036854775807", "9223372036854775807"},
      {"smallest 64-bit value", "-9223372036854775808", "-9223372036854775808"},
      {"NUL and an ill-formed byte after the digits", std::string("{answer}\0\xFF", 10),
       "{answer}"},
      {"UTF-8 cut short before the line end", "{answer}\xE2\x82", "{answer}"},
      {"ill-formed byte before the digits", "\xFF{answer}", "0"},
      {"zero-width space before the digits", "\u200B{answer}", "0"},
      {"Mongolian vowel separator before the digits", "\u180E{answer}", "0"},
      {"full-width digits", "\uFF11\uFF12", "0"},
  };
  for (const ParseCase& row : cases) {
    SCOPED_TRACE(row.name);
    Player p{Via::pipes};
    expectStart(p);
    answer(p, "");
    // A value of 0, and the 64-bit limits read as 0 by mistake, only show against a product of
    // 0, which comes once in a run: so answer until it has come. A wrong answer now and then
    // keeps the score from reaching 50 before.
    bool metZero = false;
    bool metOther = false;
    std::int64_t score = 0;
    for (int i = 0; i < 1000 && !(metZero && metOther) && !p.process.stuck; ++i) {
      const Question q = readQuestion(p);
      const bool stayBelowGoal = score >= 40 && q.product() != 0;
      const std::int64_t value = stayBelowGoal ? -1 : std::stoll(filled(row.counts, answersTo(q)));
      answer(p, stayBelowGoal ? "-1" : filled(row.token, answersTo(q)));
      expectNext(p.process, verdictFor(q, value));
      score += value == q.product() ? 5 : -10;
      metZero = metZero || (!stayBelowGoal && q.product() == 0);
      metOther = metOther || (!stayBelowGoal && q.product() != 0);
    }
    EXPECT_TRUE(metZero && metOther);
    quitAtQuestion(p);
  }
}

TEST(PlayPipes, UnicodeBlanksAroundAnAnswerAreSkipped) {
  const char32_t blanks[] = {0x09,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                             0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007,
                             0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (const char32_t c : blanks) {
    const std::string blank = utf8(c);
    std::array<char, 16> name{};
    std::snprintf(name.data(), name.size(), "blank U+%04X", static_cast<unsigned>(c));
    SCOPED_TRACE(name.data());
    Player p{Via::pipes};
    expectStart(p);
    answer(p, "");
    // Before the token the blank must be skipped, or the answer would count as 0. After it,
    // a blank taken for a second token would leave the line end behind, to answer the second
    // question before the player does.
    const Question first = readQuestion(p);
    std::string line = blank;
    line += std::to_string(first.product());
    line += " ";
    line += blank;
    answer(p, line + "\r");
    expectNext(p.process, fastWord);
    answerRight(p, 1);
    quitAtQuestion(p);
  }
}

enum class First { none, right, wrong };

struct EmptyLineCase {
  const char* name;
  const char* startLine;
  std::int64_t startValue;  // what the start line's token counts as
  First first;              // how the first question is answered before the empty lines
  const char* emptyLine;
};

TEST(PlayPipes, AnEmptyLineGradesWhatTheLastTokenLeft) {
  const EmptyLineCase cases[] = {
      {"the start line's token answers the first question", "42", 42, First::none, ""},
      {"start line in blanks and CR LF, answer line of blanks", "\u3000 42\t\r", 42, First::none,
       " \t\r"},
      {"an empty start line leaves nothing, which counts as 0", "", 0, First::none, ""},
      {"a wrong answer's token is graded again", "", 0, First::wrong, ""},
      {"a wrong answer's token, then lines of Unicode blanks", "", 0, First::wrong,
       "\u00A0\u2003\r"},
      {"a right answer leaves its verdict word, which counts as 0", "", 0, First::right, ""},
  };
  for (const EmptyLineCase& row : cases) {
    SCOPED_TRACE(row.name);
    Player p{Via::pipes};
    expectStart(p);
    answer(p, row.startLine);
    std::int64_t kept = row.startValue;
    std::int64_t target = row.startValue;
    if (row.first != First::none) {
      const Question q = readQuestion(p);
      if (row.first == First::right) {
        answer(p, std::to_string(q.product()));
        expectNext(p.process, fastWord);
        // Had the answer stayed in place of the verdict word, it would be right again here.
        kept = 0;
        target = q.product();
      } else {
        kept = target = wrongButPossible(q);
        answer(p, std::to_string(kept));
        expectNext(p.process, wrongText(q));
      }
    }
    emptyLinesUntil(p, row.emptyLine, kept, target);
    quitAtQuestion(p);
  }
}

struct SplitCase {
  const char* name;
  const char* startLine;
  const char* firstLine;  // typed at the first question unless null; {answer} right, {wrong} wrong
  const char* atOnce;     // the value that answers the next question without typing
};

// What a read leaves of its line answers the next question. A quiz that read ahead into a buffer
// of its own would pass this too: that it reads no more than it takes shows only in what it
// leaves for the next program.
TEST(PlayPipes, TheRestOfALineAnswersTheNextQuestionAtOnce) {
  const SplitCase cases[] = {
      {"start line with two tokens", "42 x", nullptr, "42"},
      {"start line whose second token has more after its first character", "7 x42", nullptr, "42"},
      {"right answer, then a second token", "", "{answer} x12", "12"},
      {"right answer, then blanks and a second token", "", "{answer}\u3000\t x24", "24"},
      {"wrong answer, then a one-character token: only the line end is left", "", "{wrong} 3",
       "{wrong}"},
      {"right answer, then a one-character token: only the line end is left", "", "{answer} 3",
       "0"},
  };
  for (const SplitCase& row : cases) {
    SCOPED_TRACE(row.name);
    Player p{Via::pipes};
    expectStart(p);
    answer(p, row.startLine);
    Question q = readQuestion(p);
    const std::int64_t value = std::stoll(filled(row.atOnce, answersTo(q)));
    if (row.firstLine != nullptr) {
      const std::string line = filled(row.firstLine, answersTo(q));
      answer(p, line);
      expectNext(p.process, verdictFor(q, std::stoll(line)));
      q = readQuestion(p);
    }
    // Nothing is typed: the quiz has the rest of the line already.
    expectNext(p.process, verdictFor(q, value));
    // A wrong value stays in place: grading it again until it is right shows all of it.
    if (value != q.product()) emptyLinesUntil(p, "", value, value);
    quitAtQuestion(p);
  }
}

struct InterruptCase {
  const char* name;
  Stage stage;
  const char* typed;  // without a line end
};

TEST(PlayPipes, InterruptEndsWithStatusTwoAndPrintsNothing) {
  const InterruptCase cases[] = {
      {"at the start prompt", Stage::start, ""},
      {"at a question", Stage::question, ""},
      {"in the middle of an answer", Stage::question, "12"},
      {"at the exit prompt", Stage::exitPrompt, ""},
  };
  for (const InterruptCase& row : cases) {
    SCOPED_TRACE(row.name);
    Player p{Via::pipes};
    reach(p, row.stage);
    type(p.process, row.typed);
    interrupt(p.process);
    EXPECT_EQ(readRest(p.process), "");
    expectExit(p.process, 2);
  }
}

struct EndCase {
  const char* name;
  const char* typed;  // the last line, without a line end; {answer} is the right answer
  const char* shown;  // what the quiz prints then: {verdict} is the verdict on typed
  Stage stage;
  int status;
};

TEST(PlayPipes, EndOfInput) {
  const EndCase cases[] = {
      {"at the start prompt", "", "\n", Stage::start, 1},
      {"after a start token without a line end", "42", "\n", Stage::start, 1},
      {"at a question", "", "\n", Stage::question, 1},
      {"after blanks", " \t\u3000", "\n", Stage::question, 1},
      {"after a right answer without a line end", "{answer}", "{verdict}\n", Stage::question, 1},
      {"after a wrong answer and a blank without a line end", "-1 ", "{verdict}\n", Stage::question,
       1},
      {"at the exit prompt", "", "", Stage::exitPrompt, 0},
      {"after a token at the exit prompt", "ok", "", Stage::exitPrompt, 0},
  };
  for (const EndCase& row : cases) {
    SCOPED_TRACE(row.name);
    Player p{Via::pipes};
    reach(p, row.stage);
    const Question q = p.questions.empty() ? Question{} : p.questions.back();
    expectEndOfInput(p, filled(row.typed, answersTo(q)), row.shown, row.status);
  }
}

TEST(PlayPipes, AClosedOutputDoesNotStopTheGame) {
  Player p{Via::pipes};
  reach(p, Stage::question);
  closeOutput(p.process);
  // Every verdict and question now fails to be written; the quiz must neither die of SIGPIPE
  // nor stop reading, so it still sees the end of its input and ends as usual.
  type(p.process, "-1\n-1\n-1\n");
  endInput(p.process);
  expectExit(p.process, 1);
}

// A player who reads late leaves the quiz a full output. When that output is non-blocking, as a
// terminal or pipe that another program set so may be, a write fails for a while with EAGAIN
// or takes only what fits, and the quiz must wait and write the rest: every text still arrives,
// whole and in order.
TEST(PlayPipes, AFullNonBlockingOutputStillGetsEveryText) {
  for (const Via via : {Via::pipes, Via::terminal}) {
    SCOPED_TRACE(via == Via::pipes ? "through pipes" : "at a terminal");
    Player p{via, {}, Output::full};
    expectStart(p);
    type(p.process, "\n");
    // Wrong answers never win: each brings a question and a verdict.
    const int wrongAnswers = fillOutput(p.process, "-1\n");
    endInput(p.process);
    for (int i = 0; i < wrongAnswers && !p.process.stuck; ++i) {
      const Question q = readQuestion(p);
      expectNext(p.process, wrongText(q));
    }
    readQuestion(p);
    EXPECT_EQ(readRest(p.process), "\n");
    expectExit(p.process, 1);
  }
}

// A terminal with less room than the banner takes only the first part of it and then none; the
// rest must follow once the player's side reads. Six short games, so that a start that happens
// to find more room cannot hide a lost rest.
TEST(PlayPipes, ABannerCutShortByAFullTerminalStillArrivesWhole) {
  for (int run = 1; run <= 6; ++run) {
    SCOPED_TRACE("game " + std::to_string(run));
    Player p{Via::terminal, {}, Output::cramped};
    expectNext(p.process, std::string(crampedFiller, '.'));
    expectStart(p);
    // A cut banner has been reported; the later games would add nothing.
    if (p.process.stuck) return;
    type(p.process, "\n");
    quitAtQuestion(p);
  }
}

// Games started at the same moment, by a script or by a room of players, must not ask the same
// questions: the operands' seed changes far more often than once a second. Eighteen operands
// agree by chance less than once in 10^15.
TEST(PlayPipes, GamesStartedTogetherAskDifferentQuestions) {
  const auto operandsOf = [](Player& p) {
    expectStart(p);
    answer(p, "");
    answerRight(p, 8);
    quitAtQuestion(p);
    std::vector<std::int64_t> operands;
    for (const Question& q : p.questions) operands.insert(operands.end(), {q.x, q.y});
    return operands;
  };
  Player first{Via::pipes};
  Player second{Via::pipes};
  const std::vector<std::int64_t> ofFirst = operandsOf(first);
  ASSERT_EQ(ofFirst.size(), 18U);
  EXPECT_NE(ofFirst, operandsOf(second));
}

TEST(PlayPipes, AWinningLastLineWithoutLineEndStillWins) {
  Player p{Via::pipes};
  expectStart(p);
  answer(p, "");
  answerRight(p, 9);
  const Question q = readQuestion(p);
  type(p.process, std::to_string(q.product()));
  endInput(p.process);
  expectNext(p.process, fastWord);
  expectSummary(p, 10, 0);
  // The exit prompt finds the input ended, which ends the game as an Enter would.
  EXPECT_EQ(readRest(p.process), "");
  expectExit(p.process, 0);
}

struct LeftoverCase {
  const char* name;
  const char* typed;  // from the winning answer on; {answer} is the right answer
  const char* left;   // what the next program reads
};

// The quiz reads one byte at a time and never past what it takes: a quiz that read ahead, even
// into a buffer it then used up byte by byte, would take these bytes with it when it ended.
TEST(PlayPipes, WhatTheQuizDoesNotReadIsLeftForTheNextProgram) {
  const LeftoverCase cases[] = {
      {"the rest of the winning line feeds the exit prompt", "{answer} 99 rest\nmore\n",
       "est\nmore\n"},
      {"the exit prompt takes one empty line", "{answer}\n\nmore\n", "more\n"},
      {"the exit prompt takes a line of blanks and a token whole",
       "{answer}\n \u00A09 \r\nmore\nlast", "more\nlast"},
  };
  for (const LeftoverCase& row : cases) {
    SCOPED_TRACE(row.name);
    Player p{Via::pipesThenCat};
    expectStart(p);
    answer(p, "");
    answerRight(p, 9);
    const Question q = readQuestion(p);
    type(p.process, filled(row.typed, answersTo(q)));
    expectNext(p.process, fastWord);
    expectSummary(p, 10, 0);
    endInput(p.process);
    EXPECT_EQ(readRest(p.process), "exit 0\n" + std::string(row.left));
    expectExit(p.process, 0);
  }
}

// Peak memory in KiB of a run whose first answer is `zeros` zeros and then the answer's digits,
// with no line end; checks that the whole token was read as one number.
long peakMemoryReading(std::size_t zeros) {
  Player p{Via::pipes};
  expectStart(p);
  answer(p, "");
  const Question q = readQuestion(p);
  // With a product of 0 the digits 7 make a wrong answer, which a token read only in part
  // (all zeros) would not be.
  const std::int64_t value = q.product() == 0 ? 7 : q.product();
  const std::string chunk(65536, '0');
  for (std::size_t left = zeros; left > 0 && !p.process.stuck;) {
    const std::size_t size = std::min(left, chunk.size());
    type(p.process, std::string_view(chunk).substr(0, size));
    left -= size;
  }
  type(p.process, std::to_string(value));
  endInput(p.process);
  const std::string rest = readRest(p.process);
  if (value == q.product()) {
    // So long a read can take seconds in a sanitizer build: any right answer's word will do.
    const auto saidBy = [&](const ExpectedGrade& grade) {
      return rest == std::string(grade.word) + "\n";
    };
    EXPECT_TRUE(std::any_of(std::begin(grades), std::end(grades), saidBy)) << rest;
  } else {
    EXPECT_EQ(rest, wrongText(q) + "\n");
  }
  expectExit(p.process, 1);
  return p.process.usage.ru_maxrss;
}

TEST(PlayPipes, ALongAnswerTakesNoMoreMemory) {
  // This shows the memory a long token takes, not how it is read. At one byte per system call
  // a MiB takes over a second to read: 4 MiB is enough to show a token kept whole, against a
  // margin well above what runs differ by (under 1 MiB).
  constexpr std::size_t zeros = std::size_t{4} << 20;
  constexpr long marginKiB = 2048;
  const long usual = peakMemoryReading(1);
  const long reading = peakMemoryReading(zeros);
  EXPECT_LE(reading, usual + marginKiB) << "KiB at peak, against " << usual << " for a short run";
}

// A test that dies, killed at its time limit or crashed, leaves no game running, not even one
// that hangs: here one that is stopped, which nothing but a signal ends. A driver process of the
// test's own starts the game and is killed; the test takes the orphaned game as its child, to
// learn how it ended.
TEST(PlayPipes, AGameEndsWithTheTestThatStartedIt) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  std::array<int, 2> report{};
  ASSERT_EQ(pipe2(report.data(), O_CLOEXEC), 0);
  const pid_t test = getpid();
  const pid_t driver = fork();
  if (driver == 0) {
    endWithTest(test);
    Player p{Via::pipes};
    expectStart(p);
    kill(p.process.pid, SIGSTOP);
    if (write(report[1], &p.process.pid, sizeof p.process.pid) != sizeof p.process.pid) _exit(1);
    for (;;) pause();
  }
  close(report[1]);
  pid_t game = -1;
  const bool reported = read(report[0], &game, sizeof game) == sizeof game;
  close(report[0]);
  kill(driver, SIGKILL);
  waitpid(driver, nullptr, 0);
  ASSERT_TRUE(reported) << "the driver could not start a game";
  int status = 0;
  pid_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + basePatience;
  while ((ended = waitpid(game, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_EQ(ended, game) << "the game outlived the test that started it";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

}  // namespace
