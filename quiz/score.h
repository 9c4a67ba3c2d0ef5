// The game's counters, the grading table, and how one answer changes them.
#pragma once

#include <chrono>
#include <cstdint>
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
