// The summary's exact text.
#include "summary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the whole text summaryText builds from one set of stats, row by row. The braces fill
// quizStats by position: the first number is the questions asked, the third the wrong answers and
// the fourth the total in milliseconds. With no wrong answers the text has no line for them.
struct SummaryCase {
  std::string name;
  quizStats stats;
  std::string text;
};

TEST(Summary, ReportsQuestionsErrorsAndTimes) {
  // 20000 ms over 14 questions is 1428 whole ms, printed 1.43. 1.25 is exact in binary, so one
  // decimal rounds the tie to even, 1.2.
  const SummaryCase cases[] = {
      {"shortest game, average from whole milliseconds",
       {10, 50, 0, 12345},
       "\n\nУра!!! Вы выиграли!\nВсего было задано вопросов: 10"
       "\nОбщее время: 12.3 сек., среднее 1.23 сек."},
      {"wrong answers are counted",
       {14, 51, 2, 20000},
       "\n\nУра!!! Вы выиграли!\nВсего было задано вопросов: 14\nНеправильных ответов: 2"
       "\nОбщее время: 20.0 сек., среднее 1.43 сек."},
      // 1.005 s prints as 1.00; the unrounded 1.0055 s would print as 1.01.
      {"average truncated to whole milliseconds first",
       {10, 50, 0, 10055},
       "\n\nУра!!! Вы выиграли!\nВсего было задано вопросов: 10"
       "\nОбщее время: 10.1 сек., среднее 1.00 сек."},
      {"rounding as printf does",
       {1, 50, 0, 1250},
       "\n\nУра!!! Вы выиграли!\nВсего было задано вопросов: 1"
       "\nОбщее время: 1.2 сек., среднее 1.25 сек."},
      {"a very long game",
       {1000000, 50, 999990, INT64_MAX},
       "\n\nУра!!! Вы выиграли!\nВсего было задано вопросов: 1000000\nНеправильных ответов: 999990"
       "\nОбщее время: 9223372036854776.0 сек., среднее 9223372036.85 сек."},
  };
  for (const SummaryCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(summaryText(row.stats), row.text);
  }
}

}  // namespace
