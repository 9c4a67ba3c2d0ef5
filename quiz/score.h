// The game's counters, the grading table, and how one answer changes them.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "answer.h"

// The game's counters for the whole run.
struct quizStats {
  std::int64_t current = 1;    // the question being asked; after the game, how many were asked
  std::int64_t score = 0;      // points; may go below zero
  std::int64_t errors = 0;     // wrong answers
  std::int64_t totalTime = 0;  // all answer times added up, in whole milliseconds
};

// What a correct answer earns.
struct grade {
  std::string_view word;  // the verdict shown to the player
  std::int64_t points;
};

// One row of the grading table: a correct answer faster than underMs earns its grade.
struct gradingRow {
  std::int64_t underMs;  // the answer took less than this many whole milliseconds
  grade earned;
};

// The grading table, in the order its rows are tried; the last row takes any time. The web page
// is handed it too, to count the points that the verdicts it shows stand for.
inline constexpr std::array<gradingRow, 4> gradingTable{{
    {2000, {"Восхитительно", 5}},
    {3000, {"Отлично", 3}},
    {5000, {"Хорошо", 2}},
    {std::numeric_limits<std::int64_t>::max(), {"Верно", 1}},
}};

// What a wrong answer costs, and how its verdict begins.
inline constexpr std::int64_t wrongPoints = -10;
inline constexpr std::string_view wrongVerdict = "!!! - неправильно";

// The whole milliseconds in a measured answer time, cut down, never rounded: an answer given
// 1999.6 ms after the question is still under two seconds.
std::int64_t elapsedMilliseconds(std::chrono::nanoseconds elapsed);

// Grades a correct answer by its time: under 2, 3 and 5 seconds earn 5, 3 and 2 points,
// anything slower 1.
grade gradeCorrect(std::int64_t elapsedMs);

// Scores the answer in st to x times y, which took elapsedMs, and returns the verdict to show.
// A token that does not parse counts as 0. A correct answer's verdict word takes the place of
// st, so that a following line without a token counts as 0; a wrong one costs 10 points and
// leaves st as it was.
std::string scoreAnswer(quizStats& stats, token& st, std::int64_t x, std::int64_t y,
                        std::int64_t elapsedMs);
