// The console in a web page: the page's terminal shows what the game writes, and the page keeps
// what the player types until the game reads it. The game runs on the page's own thread, and
// gives it back to the page while it waits for input.
#include <emscripten/em_js.h>
#include <emscripten/em_macros.h>

#include <cmath>

#include "console.h"

// The page's calls, on the Module object that the page hands to createQuiz. EM_JS makes each a C
// function of its own name, so they stand outside any namespace.
// Module.takeInput(): the next byte the player has sent; -1 once the input has ended and every
// byte is taken; -2 while there is none yet.
EM_JS(int, takeInputByte, (), { return Module.takeInput(); });

// Returns once the player has sent something, or ended the input. Meanwhile the game's calls are
// set aside and the page's thread serves the page.
EM_ASYNC_JS(void, awaitInput, (), { await Module.inputArrives(); });

EM_JS(void, writeTerminal, (const char* text, unsigned long size),
      { Module.writeTerminal(HEAPU8.slice(text, text + size)); });

// A score stays far inside the range a JavaScript number holds exactly.
EM_JS(void, showScore, (double score, double goal), { Module.scoreIs(score, goal); });

// The page's clock, in milliseconds: when the page's timeline began, by the wall clock, and how
// far it has run since. Each is finer than a millisecond, where Date.now() is not: tabs opened
// together start their games within the same millisecond.
EM_JS(double, pageTimeOrigin, (), { return performance.timeOrigin; });
EM_JS(double, pageTimeNow, (), { return performance.now(); });

// The page owns the interrupt: it can come only while the game waits for input, the one time the
// page runs, and the page ends the game there by dropping it, as a process killed in a read, with
// exit status 2.
void setUpConsole() {}

void writeStdout(std::string_view text) { writeTerminal(text.data(), text.size()); }

void tellScore(std::int64_t score, std::int64_t goal) {
  showScore(static_cast<double>(score), static_cast<double>(goal));
}

int readStdinByte() {
  for (;;) {
    const int byte = takeInputByte();
    if (byte != -2) return byte;
    awaitInput();
  }
}

// Each part is taken to nanoseconds on its own: their sum in milliseconds since the epoch, as a
// double, is exact only to a quarter of a microsecond.
std::int64_t wallClockNanoseconds() {
  constexpr double nanosecondsPerMs = 1e6;
  const double origin = pageTimeOrigin();
  const double wholeMs = std::floor(origin);
  return static_cast<std::int64_t>(wholeMs) * static_cast<std::int64_t>(nanosecondsPerMs) +
         std::llround((origin - wholeMs) * nanosecondsPerMs) +
         std::llround(pageTimeNow() * nanosecondsPerMs);
}
