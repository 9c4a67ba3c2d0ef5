// Grading answers and keeping the score.
#include "score.h"

std::int64_t elapsedMilliseconds(std::chrono::nanoseconds elapsed) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

grade gradeCorrect(std::int64_t elapsedMs) {
  // The first row that fits wins, so the limits must ascend: 2000 ms is not under 2000, and earns
  // 3 points from the second row.
  for (const gradingRow& row : gradingTable) {
    if (elapsedMs < row.underMs) return row.earned;
  }
  // Reached only when elapsedMs is the largest int64, which is not under even the last limit.
  return gradingTable.back().earned;
}

std::string scoreAnswer(quizStats& stats, token& st, std::int64_t x, std::int64_t y,
                        std::int64_t elapsedMs) {
  // Wrong answers take time too, so this comes before the grading.
  stats.totalTime += elapsedMs;
  const std::int64_t product = x * y;
  if (tokenValue(st).value_or(0) == product) {
    const grade earned = gradeCorrect(elapsedMs);
    st = tokenOf(earned.word);
    stats.score += earned.points;
    return std::string(earned.word);
  }
  stats.score += wrongPoints;
  ++stats.errors;
  return std::string(wrongVerdict) + " (" + std::to_string(x) + " x " + std::to_string(y) + " = " +
         std::to_string(product) + ")";
}
