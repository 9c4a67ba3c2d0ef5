// The quiz's entry: starts the operand source, then plays one game from the banner to the exit
// prompt.
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "banner.h"
#include "channel.h"
#include "console.h"
#include "goal.h"
#include "line_reader.h"
#include "operands.h"
#include "score.h"
#include "summary.h"
#include "thread.h"

namespace {

readEnd readStdinLine(charInput& input, token& st) { return readLine(input, readStdinByte, st); }

std::string questionText(std::int64_t number, std::int64_t x, std::int64_t y) {
  std::string text = "\n";
  text += std::to_string(number) + ". " + std::to_string(x) + " x " + std::to_string(y) + " = ";
  return text;
}

// The input has ended before the game was won. The line end puts the shell's prompt on a fresh
// line.
int endOfInput() {
  writeStdout("\n");
  return 1;
}

// Formats, and throws away, the summary of the largest counters: the deepest the game's stack
// ever goes. Under a stack limit too small for it the system ends the process here, before the
// game begins, and not once the player has won it.
void reachSummaryDepth() {
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  quizStats largest;
  largest.errors = most;
  // With one question the average is as large as the total.
  largest.totalTime = most;
  static_cast<void>(summaryText(largest));
}

}  // namespace

int main() {
  setUpConsole();
  reachSummaryDepth();
  // Never destroyed: the producer waits in it with the next operand until the process ends.
  channel& randInt = *new channel;
  // With no second thread to be had, the game draws the operands itself, by the same rules.
  std::optional<operandSource> own;
  if (!startThread(produceOperands, &randInt, producerStackBytes)) own = startOperandSource();
  const auto operand = [&] { return own ? nextOperand(*own) : receive(randInt); };

  quizStats stats;
  tellScore(stats.score, goalScore);
  printHeader();
  writeStdout("Начинаем?\nНажмите Enter для продолжения или Ctrl+C для выхода\n");
  charInput input;
  token st;
  if (readStdinLine(input, st) != readEnd::stopped) return endOfInput();

  for (;;) {
    const std::int64_t x = operand();
    const std::int64_t y = operand();
    writeStdout(questionText(stats.current, x, y));
    // The clock starts once the question is on the console, so only the player's time counts.
    const auto start = std::chrono::steady_clock::now();
    const readEnd end = readStdinLine(input, st);
    if (end == readEnd::ended) return endOfInput();
    const std::int64_t elapsedMs = elapsedMilliseconds(std::chrono::steady_clock::now() - start);
    writeStdout(scoreAnswer(stats, st, x, y, elapsedMs));
    tellScore(stats.score, goalScore);
    if (stats.score >= goalScore) break;
    // A last line without a line end is still graded; then nobody is left to answer.
    if (end == readEnd::endedAfterToken) return endOfInput();
    ++stats.current;
  }

  writeStdout(summaryText(stats));
  writeStdout("\n\nНажмите Enter для для выхода\n");
  st = token{};
  readStdinLine(input, st);
  return 0;
}
