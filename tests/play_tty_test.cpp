// The quiz played at a pseudo-terminal: typing with echo, Enter, Ctrl+C, Ctrl+D, Ctrl+S and
// Ctrl+Q, and at one that an earlier program left raw.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include "player.h"

namespace {

struct KeyCase {
  const char* name;
  const char* typed;  // first, and echoed; {answer} is the right answer
  const char* keys;   // then
  const char* shown;  // after the echo, by the terminal and the quiz; {verdict} is the verdict on
                      // typed, the fast one, which only a right answer shows
  Stage stage;
  int status;
};

// The terminal's modes after the game are the ones it found, however the game ended.
void expectModesAsFound(const Process& p) {
  const termios now = terminalModes(p);
  const termios& found = p.startModes;
  EXPECT_EQ(now.c_iflag, found.c_iflag);
  EXPECT_EQ(now.c_oflag, found.c_oflag);
  EXPECT_EQ(now.c_cflag, found.c_cflag);
  EXPECT_EQ(now.c_lflag, found.c_lflag);
  EXPECT_TRUE(std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(found.c_cc)));
}

// Each key at a terminal as a person has it, and at one left raw, which the game sets to read
// lines with echo and Ctrl+C as the interrupt while it runs.
TEST(PlayTerminal, ControlKeys) {
  // The terminal itself echoes Ctrl+C as "^C"; Ctrl+D it does not echo.
  const KeyCase cases[] = {
      {"Ctrl+C at the start prompt", "", "\x03", "^C", Stage::start, 2},
      {"Ctrl+C at a question", "", "\x03", "^C", Stage::question, 2},
      {"Ctrl+C in the middle of an answer", "12", "\x03", "^C", Stage::question, 2},
      {"Ctrl+C at the exit prompt", "", "\x03", "^C", Stage::exitPrompt, 2},
      {"Ctrl+D at the start prompt", "", "\x04", "\n", Stage::start, 1},
      {"Ctrl+D at a question", "", "\x04", "\n", Stage::question, 1},
      // The first Ctrl+D hands over the answer without a line end, the second ends the input.
      {"Ctrl+D twice after an answer", "{answer}", "\x04\x04", "{verdict}\n", Stage::question, 1},
      {"Ctrl+D at the exit prompt", "", "\x04", "", Stage::exitPrompt, 0},
      {"Enter at the exit prompt", "", "\r", "\n", Stage::exitPrompt, 0},
  };
  for (const Via via : {Via::terminal, Via::rawTerminal}) {
    for (const KeyCase& row : cases) {
      SCOPED_TRACE(std::string(row.name) + (via == Via::rawTerminal ? ", started raw" : ""));
      Player p{via};
      reach(p, row.stage);
      const Question q = p.questions.empty() ? Question{} : p.questions.back();
      const std::string typed = filled(row.typed, answersTo(q));
      // The interrupt discards output the test has not read yet, so the echo is read first.
      type(p.process, typed);
      expectNext(p.process, typed);
      type(p.process, row.keys);
      EXPECT_EQ(readRest(p.process), filled(row.shown, {{"verdict", std::string(fastWord)}}));
      expectExit(p.process, row.status);
      expectModesAsFound(p.process);
    }
  }
}

// Ctrl+S holds the quiz's output back until Ctrl+Q. A question held so is not yet before the
// player, and the time it waits does not count: an answer typed the moment it shows is a fast
// one. The hold is well past the fast verdict's two seconds and short of the next one's three,
// so that a clock started before the question's write is done shows in the verdict.
TEST(PlayTerminal, TimeWhileCtrlSHoldsTheQuestionBackDoesNotCount) {
  Player p{Via::terminal};
  expectStart(p);
  // In this order the terminal has stopped before the quiz reads the line and writes.
  type(p.process, "\x13");
  type(p.process, "\r");
  pollfd output{p.process.output, POLLIN, 0};
  EXPECT_EQ(poll(&output, 1, 2500), 0) << "output went on after Ctrl+S";
  type(p.process, "\x11");
  // The echo of Enter was held back too, and comes out before or after the question: what was
  // read past the echo is given back, for the question to be read as such.
  const std::string shown = readUntil(p.process, " = ");
  const bool echoFirst = shown.starts_with("\n\n");
  p.process.taken -= shown.size() - (echoFirst ? 1 : 0);
  const Question q = readQuestion(p);
  if (!echoFirst) expectNext(p.process, "\n");
  answer(p, std::to_string(q.product()));
  expectNext(p.process, fastWord);
  quitAtQuestion(p);
}

// A right answer held past 2 s is graded "Отлично", past 3 s "Хорошо" (the second and third
// grades), by the game's own clock: the player holds it back well past each bound and well short
// of the next. The points show when the game ends: nine fast answers make 45; the first held
// answer must leave the game going (earning at most 4, not the fast 5), and the second must end
// it at question 11 (the two earning 5 together). Played in both orders, so that each word is
// held to at most 4.
TEST(PlayTerminal, AnswersHeldBackEarnLessAsTheTimeGrows) {
  using std::chrono_literals::operator""ms;
  struct Held {
    std::chrono::milliseconds wait;
    std::string_view word;
  };
  constexpr Held good{std::chrono::milliseconds(grades[1].fromMs) + 400ms, grades[1].word};
  constexpr Held fair{std::chrono::milliseconds(grades[2].fromMs) + 500ms, grades[2].word};
  const Held orders[][2] = {{good, fair}, {fair, good}};
  for (const auto& order : orders) {
    SCOPED_TRACE(std::string(order[0].word) + " first");
    Player p{Via::terminal};
    expectStart(p);
    answer(p, "");
    answerRight(p, 9);
    for (const Held& held : order) {
      const Question q = readQuestion(p);
      std::this_thread::sleep_for(held.wait);
      answer(p, std::to_string(q.product()));
      expectNext(p.process, held.word);
    }
    expectSummary(p, 11, 0);
    answer(p, "");
    EXPECT_EQ(readRest(p.process), "");
    expectExit(p.process, 0);
  }
}

}  // namespace
