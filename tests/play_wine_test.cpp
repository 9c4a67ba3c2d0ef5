// The Windows timesquiz.exe played through pipes under Wine: the Linux build's bytes and exit
// statuses, with carriage returns and 0x1A reaching the reading rules untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "player.h"

namespace {

TEST(PlayWine, PlaysWholeGamesToTheExitPrompt) {
  const struct {
    std::string name;
    AnswerPlan plan;
  } cases[] = {
      {"right answers", {}},
      {"carriage return and line feed, blanks around the answer",
       {" \t{answer} \r", "{answer}", " \t{answer} \r"}},
      {"two wrong answers first, the score going below zero", {"{wrong}", "{wrong}", "{answer}"}},
      // A text-mode read would end the input at 0x1A; here it is a character, so no number.
      {"0x1A as an answer counts as 0", {"\x1A", "0", "{answer}"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    Player p{Via::winePipes};
    expectStart(p);
    answer(p, "");
    EXPECT_TRUE(answerToTheEnd(p, row.plan));
    expectSummary(p, static_cast<std::int64_t>(p.questions.size()), p.wrongAnswers);
    answer(p, "");
    EXPECT_EQ(readRest(p.process), "") << "more after the exit prompt";
    expectExit(p.process, 0);
  }
}

// A second token on a line: the read takes its first character, and the rest of the line answers
// the next question at once. A quiz that read ahead into a buffer of its own would pass too; that
// it reads no more than it takes shows only in what it leaves in the input when it ends.
TEST(PlayWine, TheRestOfATwoTokenLineAnswersTheNextQuestion) {
  const struct {
    std::string second;      // typed after the right answer on its line
    std::int64_t nextValue;  // what the question after it is answered with, untyped
  } cases[] = {
      // "4\n" is left, and answers the next question.
      {"34", 4},
      // Only the line end is left: a line without a token after a right answer counts as 0.
      {"5", 0},
  };
  Player p{Via::winePipes};
  reach(p, Stage::start);
  answer(p, "");
  for (const auto& row : cases) {
    SCOPED_TRACE("second token " + row.second);
    const Question answered = readQuestion(p);
    answer(p, std::to_string(answered.product()) + " " + row.second);
    expectVerdict(p, answered, answered.product());
    const Question next = readQuestion(p);
    expectVerdict(p, next, row.nextValue);
  }
  // Nothing else was left: the fifth question waits for the player.
  quitAtQuestion(p);
  EXPECT_EQ(p.questions.size(), 5U);
}

// The quiz reads one byte at a time and never more than it takes, so what the player typed
// after the exit line is still in standard input for whatever runs next.
TEST(PlayWine, LeavesWhatItDidNotTakeInTheInput) {
  Player p{Via::winePipesThenCat};
  ASSERT_TRUE(reach(p, Stage::exitPrompt));
  type(p.process, "\nleft over\r\n\x1A");
  endInput(p.process);
  EXPECT_EQ(readRest(p.process), "exit 0\nleft over\r\n\x1A");
  expectExit(p.process, 0);
}

TEST(PlayWine, EndsWithStatusOneWhenTheInputEnds) {
  const struct {
    std::string name;
    Stage stage;
    std::string typed;  // before the input ends: {answer} the right answer
    std::string shown;  // what the quiz prints then: {verdict} the verdict on typed
  } cases[] = {
      {"at the start prompt", Stage::start, "", "\n"},
      {"start line without line end", Stage::start, "go", "\n"},
      {"at a question", Stage::question, "", "\n"},
      // The last line is graded even without a line end: no product is 999.
      {"last answer without line end", Stage::question, "999", "{verdict}\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    Player p{Via::winePipes};
    reach(p, row.stage);
    const Question q = p.questions.empty() ? Question{} : p.questions.back();
    expectEndOfInput(p, filled(row.typed, answersTo(q)), row.shown, 1);
  }
}

// Nobody reads the output: the writes fail, and the game goes on to the end of its input instead
// of dying of a broken pipe.
TEST(PlayWine, PlaysOnWhenItsOutputIsClosed) {
  Player p{Via::winePipes};
  expectStart(p);
  closeOutput(p.process);
  type(p.process, "\n5\n7\n");
  endInput(p.process);
  expectExit(p.process, 1);
}

// SIGINT to the Wine process reaches the console control handler, as Ctrl+C does in a console.
TEST(PlayWine, EndsAtOnceWithStatusTwoOnSigint) {
  const struct {
    std::string name;
    Stage stage;
  } cases[] = {
      {"at the start prompt", Stage::start},
      {"at a question", Stage::question},
      {"at the exit prompt", Stage::exitPrompt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    Player p{Via::winePipes};
    ASSERT_TRUE(reach(p, row.stage));
    interrupt(p.process);
    EXPECT_EQ(readRest(p.process), "") << "the interrupt printed something";
    expectExit(p.process, 2);
  }
}

}  // namespace
