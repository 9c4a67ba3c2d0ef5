// Formatting the summary.
#include "summary.h"

#include <cstdio>

namespace {

std::string timesLine(double total, double average) {
  constexpr const char* pattern = "\nОбщее время: %.1f сек., среднее %.2f сек.";
  // With no buffer and size 0, snprintf writes nothing and returns the length needed, not counting
  // the terminating null.
  const int size = std::snprintf(nullptr, 0, pattern, total, average);
  std::string line(static_cast<std::size_t>(size), '\0');
  // The extra one makes room for the terminating null, which lands on the string's own; without it
  // the closing full stop would be lost.
  std::snprintf(line.data(), line.size() + 1, pattern, total, average);
  return line;
}

}  // namespace

std::string summaryText(const quizStats& stats) {
  std::string text =
      "\n\nУра!!! Вы выиграли!\nВсего было задано вопросов: " + std::to_string(stats.current);
  if (stats.errors > 0) text += "\nНеправильных ответов: " + std::to_string(stats.errors);
  const double total = static_cast<double>(stats.totalTime) / 1000.0;
  // The average is truncated to whole milliseconds before it becomes seconds.
  const std::int64_t averageMs = stats.totalTime / stats.current;
  // For example, 10000 ms over 3 questions gives 3333 ms, shown as 3.33.
  const double average = static_cast<double>(averageMs) / 1000.0;
  return text + timesLine(total, average);
}
