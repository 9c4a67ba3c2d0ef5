// Plays a built quiz as a person would, the Linux build or the Windows one under Wine: through
// pipes, at a pseudo-terminal, or at a Windows console. The tests and the benchmark start every
// game through it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "game_texts.h"

// Which quiz runs, and how it meets its player.
enum class Via {
  pipes,         // standard input and output are pipes; standard error is a pipe of its own
  pipesThenCat,  // as pipes, through `sh -c 'timesquiz; echo "exit $?"; cat'`, which shows what the
                 // quiz left unread in its input
  terminal,      // a new pseudo-terminal is the controlling terminal and standard 0, 1 and 2
  // The Windows timesquiz.exe under Wine (tests/wine.sh), the same three ways; at a terminal,
  // Wine's console host maps the terminal to a Windows console and draws its screen there.
  winePipes,
  winePipesThenCat,
  wineConsole,
};

// What the quiz's output does when the test reads late.
enum class Output {
  waits,  // a write waits for room
  // Non-blocking, so that a write fails while there is no room, or takes only what fits; and soon
  // full when the test reads late: a pipe holds one page, a terminal what its system allows
  // (some 20 KiB on Linux) and echoes nothing, so that what is typed does not mix into the quiz's
  // own bytes.
  full,
  // As full, at a terminal only, where the quiz's first write meets less room than the banner
  // needs: crampedFiller bytes of '.' wait ahead of the quiz's own, and the test reads nothing
  // until the quiz has written, so that its first write is cut short.
  cramped,
};

// The filler ahead of a cramped quiz's output. A pseudo-terminal makes room for its writer in
// 256-byte steps; with the test reading nothing, this much leaves one step for the first write.
inline constexpr std::size_t crampedFiller = 19456;

// How long any wait on the quiz may last before it is killed and the test fails; generous for
// sanitizer builds. A wait for the quiz to read what was typed restarts whenever it reads more.
inline constexpr std::chrono::milliseconds basePatience{10000};
// Wine can take seconds to start on a busy machine, so every wait under it is this many times
// as long; the quiz itself answers at once.
inline constexpr int wineSlowness = 6;

struct Question {
  std::int64_t number = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::string text;  // exactly as printed
  [[nodiscard]] std::int64_t product() const { return x * y; }
};

// What the system refuses the quiz, set up between fork and exec; through pipes only.
struct Limits {
  bool noThreads = false;             // run as an unprivileged user with no process to spare,
                                      // from a copy of the quiz that user can reach
  rlim_t stackBytes = RLIM_INFINITY;  // the most the stack may grow to; when set, where the
                                      // stack starts is no longer randomised
  std::size_t stackShift = 0;         // bytes of environment, which move where the stack starts
  rlim_t fileBytes = RLIM_INFINITY;   // the largest file the quiz may write
  int outputFile = -1;                // standard output goes here instead of to the test
};

struct Ending {
  bool exited = false;  // by returning from main or by exit(), not by a signal
  int code = -1;        // the exit status, when exited
  int signal = 0;       // the signal that ended it, otherwise
};

// One run of the quiz. The constructor starts it in a process group of its own; the destructor
// kills it, with whatever it started, if it still runs, and the system kills it should the test
// die first (through pipesThenCat, the shell only: the quiz under it then finds its input ended).
struct Player {
  explicit Player(Via how, const Limits& limits = {}, Output output = Output::waits);
  // Starts command, which runs the quiz in a way of its own, at how's place: a shell or a parent
  // program that runs it (see wineCommand).
  Player(Via how, const std::vector<std::string>& command);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  Via via;
  std::chrono::milliseconds patience;  // basePatience, times wineSlowness under Wine; a test
                                       // of the driver may shorten it
  pid_t pid = -1;
  int input = -1;   // what the player types into; at a terminal, the master
  int output = -1;  // what the quiz prints; at a terminal, the same master
  int errors = -1;  // the quiz's standard error, through pipes only
  bool outputEnded = false;
  bool errorsEnded = true;
  std::string raw;                  // at a Windows console, every byte that reached the terminal
  std::string seen;                 // everything printed so far, terminal echo included; at a
                                    // Windows console, the text that raw shows on the screen
  std::size_t taken = 0;            // how much of seen the test has gone past
  std::string errorText;            // everything written to standard error
  std::vector<Question> questions;  // every question read so far
  std::int64_t score = 0;           // what the verdicts read so far come to
  std::int64_t wrongAnswers = 0;    // how many of them were wrong
  bool consoleTaken = false;        // Wine's console host has taken the terminal over
  // A wait ran out or the output went off script: the quiz has been killed, and every later
  // step returns at once, so that one fault does not bring a chain of timeouts.
  bool stuck = false;
  bool reaped = false;
  Ending ending;
  rusage usage{};  // of the ended quiz
};

// Says why a check of the driver's failed or a wait ran out. Each program that uses the driver
// defines it: a test program as a failure of the running test (player_gtest.cpp), the benchmark
// by stopping.
void reportFailure(const std::string& why);

// Types line over and over, reading nothing, until the quiz's output has no room left, so that
// its writes fail from then on; returns how many times line was typed. For a quiz started with
// Output::full.
int fillOutput(Player& p, std::string_view line);
// Types text as it stands: at a terminal, "\r" is Enter, 0x03 Ctrl+C and 0x04 Ctrl+D.
void type(Player& p, std::string_view text);
// Types a line and Enter; at a terminal, also checks that the line is echoed.
void answer(Player& p, std::string_view line);
// Expects text to be the next output, exactly. On a mismatch the quiz is killed.
bool expectNext(Player& p, std::string_view text);
// Reads up to and including the first mark, and returns it.
std::string readUntil(Player& p, std::string_view mark);
// Goes through the text that matches pattern right where the test stands, reading more as long
// as it does not match yet; returns the match and its groups, or nothing after a failure.
std::vector<std::string> readMatch(Player& p, const std::regex& pattern);
// Reads the next question, "\nN. X x Y = " (questionFormat), and checks its number and operands:
// numbered from 1, operands from 0 to 10, and 0, 1 and 10 each at most once in a run.
Question readQuestion(Player& p);
// The next question, as readQuestion; nothing when the summary of a won game comes instead.
std::optional<Question> nextQuestion(Player& p);
// Expects the verdict on an answer of value to q, counts it into the score, and says whether it
// was the one due. A right answer's verdict must be the fast one, but under Wine, whose speed
// the machine's load sets, any right answer's grade will do.
bool expectVerdict(Player& p, const Question& q, std::int64_t value);
// Ends the input: closes the pipe, or types Ctrl+D at a terminal (so at the start of a line),
// or Ctrl+Z and Enter at a Windows console.
void endInput(Player& p);
// Closes the pipe the quiz prints into, so that its writes fail from then on.
void closeOutput(Player& p);
// Ctrl+C at a terminal; SIGINT through pipes.
void interrupt(Player& p);
// Waits until the quiz prints something or its output ends; says whether it printed.
bool printsAnything(Player& p);
// The first line the quiz writes to standard error, once it is there in full; through pipes.
std::string firstErrorLine(Player& p);
// Everything the quiz prints from here until its output closes; under Wine, whose server may
// hold the output open after the quiz is gone, until it has ended.
std::string readRest(Player& p);
Ending waitExit(Player& p);
// How many threads the running quiz has, as the system counts them; -1 if it cannot tell.
int threadCount(const Player& p);
// Why the quiz cannot be refused a thread here (Limits::noThreads), for a test to skip with;
// empty when it can.
std::string whyThreadsCannotBeRefused();
// Expects the quiz to end by itself with code, and to have written nothing to standard error.
void expectExit(Player& p, int code);
// Types typed, the last of the input, where the quiz waits, then ends the input; expects the
// rest of the output to be shown, each '=' in it the verdict on typed as an answer to the last
// question, and the quiz to end by itself with code.
void expectEndOfInput(Player& p, std::string_view typed, std::string_view shown, int code);

// The command that runs program with its arguments under Wine, in the Windows build's prefix.
std::vector<std::string> wineCommand(const std::vector<std::string>& program);

// format with each "{name}" in values replaced by its value.
std::string filled(std::string_view format,
                   const std::vector<std::pair<std::string_view, std::string>>& values);
// format as a regular expression: the text as it stands, each "{name}" in values as its
// pattern, in a group of its own.
std::string patternOf(std::string_view format,
                      const std::vector<std::pair<std::string_view, std::string>>& values);
// The summary's time line, "\nОбщее время: ..." (timesFormat), as a regular expression: its
// groups are the total and the average.
const std::regex& timesPattern();

std::string wrongText(const Question& q);
// A wrong answer to q that a later question can still make right.
std::int64_t wrongButPossible(const Question& q);
// pattern with '#' standing for the right answer to q, '@' for wrongButPossible(q) and '^' for
// the right answer plus 2^64, which wraps round to it in 64 bits.
std::string fill(std::string_view pattern, const Question& q);
// The verdict on a fast answer of value to q.
std::string verdictFor(const Question& q, std::int64_t value);

// Expects the banner and the start prompt.
void expectStart(Player& p);
// Answers count questions right, expecting the fast verdict for each (any right one under Wine).
void answerRight(Player& p, int count);
// How a game is answered to its end, each line a pattern for fill: the line typed for each of the
// first two questions and the value it counts as, spelled the same way, and the line typed for
// the rest, which counts as the right answer. Each line is typed as answer() types it.
struct AnswerPlan {
  std::string_view firstTwo = "#";
  std::string_view firstTwoValue = "#";
  std::string_view rest = "#";
};
// Answers as plan says until the game is won, expecting each verdict, and the game's end exactly
// when the score reaches the goal; false when it did not get there. Right answers by default.
bool answerToTheEnd(Player& p, const AnswerPlan& plan = {});
// Ends the input at the next question: the quiz ends the line and gives up with status 1.
void quitAtQuestion(Player& p);
// Expects the summary of a won game and the exit prompt; the times are matched as numbers.
void expectSummary(Player& p, std::int64_t asked, std::int64_t wrong);

// Where the quiz waits for the player.
enum class Stage { start, question, exitPrompt };
// Plays, typing Enter at the start prompt and answering right, until the quiz waits at stage;
// false when it did not get there.
bool reach(Player& p, Stage stage);
