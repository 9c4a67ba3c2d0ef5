// Grading answers by correctness and speed, and what each answer does to the counters and st.
#include "score.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

struct GradeCase {
  std::int64_t elapsedMs;
  std::string_view word;
  std::int64_t points;
};

TEST(Score, GradesCorrectAnswersBySpeed) {
  // clang-format off
  const GradeCase cases[] = {
      {0, "Восхитительно", 5},  {1999, "Восхитительно", 5}, {2000, "Отлично", 3},
      {2999, "Отлично", 3},     {3000, "Хорошо", 2},        {4999, "Хорошо", 2},
      {5000, "Верно", 1},       {86400000, "Верно", 1},
  };
  // clang-format on
  for (const GradeCase& row : cases) {
    SCOPED_TRACE(std::to_string(row.elapsedMs) + " ms");
    const grade got = gradeCorrect(row.elapsedMs);
    EXPECT_EQ(got.word, row.word);
    EXPECT_EQ(got.points, row.points);
  }
}

struct MeasuredCase {
  std::chrono::nanoseconds elapsed;  // as the clock measured it
  std::int64_t elapsedMs;
  std::string_view word;  // the verdict on a right answer given in that time
};

TEST(Score, CountsWholeMillisecondsCutDown) {
  using std::chrono::nanoseconds;
  // clang-format off
  const MeasuredCase cases[] = {
      {nanoseconds{0}, 0, "Восхитительно"},
      {nanoseconds{999'999}, 0, "Восхитительно"},
      {nanoseconds{1'000'000}, 1, "Восхитительно"},
      {nanoseconds{1'999'600'000}, 1999, "Восхитительно"},
      {nanoseconds{1'999'999'999}, 1999, "Восхитительно"},
      {nanoseconds{2'000'000'000}, 2000, "Отлично"},
      {nanoseconds{4'999'999'999}, 4999, "Хорошо"},
      {nanoseconds{86'400'000'000'000}, 86'400'000, "Верно"},
  };
  // clang-format on
  for (const MeasuredCase& row : cases) {
    SCOPED_TRACE(std::to_string(row.elapsed.count()) + " ns");
    const std::int64_t elapsedMs = elapsedMilliseconds(row.elapsed);
    EXPECT_EQ(elapsedMs, row.elapsedMs);
    EXPECT_EQ(gradeCorrect(elapsedMs).word, row.word);
  }
}

struct AnswerCase {
  std::string name;
  std::string answer;
  std::int64_t x, y, elapsedMs;
  std::string verdict;
  quizStats after;  // starting from score 3, one error and 1000 ms so far
};

TEST(Score, ScoresOneAnswer) {
  // clang-format off
  const AnswerCase cases[] = {
      {"fast and right", "56", 7, 8, 1500, "Восхитительно", {1, 8, 1, 2500}},
      {"slow and right", "56", 7, 8, 7000, "Верно", {1, 4, 1, 8000}},
      {"wrong shows the product", "54", 7, 8, 1500, "!!! - неправильно (7 x 8 = 56)",
       {1, -7, 2, 2500}},
      {"wrong whatever the time", "1", 10, 10, 100, "!!! - неправильно (10 x 10 = 100)",
       {1, -7, 2, 1100}},
      {"no number counts as 0", "abc", 0, 9, 10, "Восхитительно", {1, 8, 1, 1010}},
      {"no number is wrong unless an operand is 0", "abc", 3, 9, 10,
       "!!! - неправильно (3 x 9 = 27)", {1, -7, 2, 1010}},
      {"number after text is no number", "x27", 3, 9, 10, "!!! - неправильно (3 x 9 = 27)",
       {1, -7, 2, 1010}},
      {"text after the number is ignored", "27abc", 3, 9, 10, "Восхитительно", {1, 8, 1, 1010}},
  };
  // clang-format on
  for (const AnswerCase& row : cases) {
    SCOPED_TRACE(row.name);
    quizStats stats{1, 3, 1, 1000};
    token st = tokenOf(row.answer);
    EXPECT_EQ(scoreAnswer(stats, st, row.x, row.y, row.elapsedMs), row.verdict);
    EXPECT_EQ(stats.current, row.after.current);
    EXPECT_EQ(stats.score, row.after.score);
    EXPECT_EQ(stats.errors, row.after.errors);
    EXPECT_EQ(stats.totalTime, row.after.totalTime);
  }
}

// A line without a token leaves st as the last answer left it: a wrong answer stays to be
// graded again, a right one gives way to its verdict word, which reads as 0.
TEST(Score, LeavesStForTheNextEmptyLine) {
  quizStats stats;
  token st = tokenOf("12");
  EXPECT_EQ(scoreAnswer(stats, st, 3, 5, 100), "!!! - неправильно (3 x 5 = 15)");
  EXPECT_EQ(scoreAnswer(stats, st, 3, 4, 100), "Восхитительно");
  EXPECT_EQ(scoreAnswer(stats, st, 3, 4, 100), "!!! - неправильно (3 x 4 = 12)");
  EXPECT_EQ(scoreAnswer(stats, st, 3, 4, 100), "!!! - неправильно (3 x 4 = 12)");
  EXPECT_EQ(scoreAnswer(stats, st, 0, 4, 100), "Восхитительно");
  EXPECT_EQ(scoreAnswer(stats, st, 4, 0, 100), "Восхитительно");
  EXPECT_EQ(stats.score, -30 + 15);
  EXPECT_EQ(stats.errors, 3);
}

}  // namespace
