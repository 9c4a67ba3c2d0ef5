// The harness: starts a program behind pipes or at a pseudo-terminal, under limits or as another
// user, types and reads with deadlines, and ends and reaps it; it knows nothing of the program.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where the program meets the test.
enum class Place {
  pipes,     // standard input and output are pipes; standard error is a pipe of its own
  terminal,  // a new pseudo-terminal is the controlling terminal and standard 0, 1 and 2
  // As terminal, for a program that takes the terminal over and draws a screen on it (a console
  // host): a window of 25 rows of 80 columns of an xterm, the output's line ends left for the
  // terminal to translate, no suspend key (Ctrl+Z reaches the program), and typing waits until
  // the program has turned the terminal's own echo off.
  screen,
};

// What the program's output does when the test reads late.
enum class Output {
  waits,  // a write waits for room
  // Non-blocking, so that a write fails while there is no room, or takes only what fits; and soon
  // full when the test reads late: a pipe holds one page, a terminal what its system allows
  // (some 20 KiB on Linux) and echoes nothing, so that what is typed does not mix into the
  // program's own bytes.
  full,
  // As full, at a terminal only, where the program's first write meets little room:
  // crampedFiller bytes of '.' wait ahead of its own, and the test reads nothing until it has
  // written, so that its first write is cut short.
  cramped,
};

// The filler ahead of a cramped program's output. A pseudo-terminal makes room for its writer in
// 256-byte steps; with the test reading nothing, this much leaves one step for the first write.
inline constexpr std::size_t crampedFiller = 19456;

// How long any wait on the program may last before it is killed and the test fails; generous for
// sanitizer builds. A wait for the program to read what was typed restarts whenever it reads more.
inline constexpr std::chrono::milliseconds basePatience{10000};

// What the system refuses the program, set up between fork and exec; through pipes only.
struct Limits {
  bool noThreads = false;             // run as an unprivileged user with no process to spare,
                                      // from a copy of the command's program that user can reach
  rlim_t stackBytes = RLIM_INFINITY;  // the most the stack may grow to; when set, where the
                                      // stack starts is no longer randomised
  std::size_t stackShift = 0;         // bytes of environment, which move where the stack starts
  rlim_t fileBytes = RLIM_INFINITY;   // the largest file the program may write
  int outputFile = -1;                // standard output goes here instead of to the test
};

// How a program is started and met, and what the harness is told of it.
struct Setup {
  Place place = Place::pipes;
  Output output = Output::waits;
  Limits limits{};                                    // through pipes only
  std::chrono::milliseconds patience = basePatience;  // a test of the harness may shorten it
  // What turns the bytes the program wrote so far into the text the test reads, such as a
  // terminal's drawing into the screen's text; the bytes as they are when null.
  std::string (*textOf)(std::string_view bytes) = nullptr;
  std::string endKeys = "\x04";  // at a terminal, what ends the input: Ctrl+D at its own
  // At a terminal, its modes as a program that took it over and ended without giving it back
  // leaves them (cfmakeraw): no line mode, echo or interrupt key, and Enter a carriage return.
  bool startsRaw = false;
  // A process the program started may hold its output open after it has ended: reading to the
  // end then stops once it has ended and nothing more comes for a moment.
  bool outputOutlivesIt = false;
  // A shell command, run when a wait gives up, whose output the failure adds: what else was
  // going on.
  std::string statusCommand{};
};

struct Ending {
  bool exited = false;  // by returning from main or by exit(), not by a signal
  int code = -1;        // the exit status, when exited
  int signal = 0;       // the signal that ended it, otherwise
};

// One run of a program. The constructor starts it in a process group of its own; the destructor
// kills it, with whatever it started, if it still runs, and the system kills it should the test
// die first (the command's own process: a program that a shell in it started finds its input
// ended).
struct Process {
  Process(std::vector<std::string> command, Setup how);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  Setup setup;
  pid_t pid = -1;
  int input = -1;        // what the test types into; at a terminal, the master
  int output = -1;       // what the program prints; at a terminal, the same master
  int errors = -1;       // the program's standard error, through pipes only
  termios startModes{};  // at a terminal, its modes as the program found them
  bool outputEnded = false;
  bool errorsEnded = true;
  std::string bytes;       // with textOf, every byte that the output brought
  std::string seen;        // everything printed so far, terminal echo included; with textOf,
                           // the text it makes of bytes
  std::size_t taken = 0;   // how much of seen the test has gone past
  std::string errorText;   // everything written to standard error
  bool takenOver = false;  // at a screen, the program has taken the terminal over
  // A wait ran out or the output went off script: the program has been killed, and every later
  // step returns at once, so that one fault does not bring a chain of timeouts.
  bool stuck = false;
  bool reaped = false;
  Ending ending;
  rusage usage{};  // of the ended program
};

// Says why a check failed or a wait ran out. Each program that uses the harness defines it: a
// test program as a failure of the running test (player_gtest.cpp), the benchmark by stopping.
void reportFailure(const std::string& why);

// Text as a failure message shows it: in quotes, line ends and other control bytes spelled out.
std::string printable(std::string_view text);
// What the program has printed past what the test has gone past.
std::string_view unread(const Process& p);
// Reports why, with what the program printed that was not read and, with a statusCommand, what
// it says; then kills the program, and every later step returns at once.
void giveUp(Process& p, const std::string& why);
// Waits until done() holds; a failure if patience runs out or the stream that done() looks at
// ends first: the output, or with errors standard error. False after any failure.
bool awaitOutput(Process& p, const std::function<bool()>& done, const std::string& what,
                 bool errors = false);

// Types line over and over, reading nothing, until the program's output has no room left, so
// that its writes fail from then on; returns how many times line was typed. For a program started
// with Output::full.
int fillOutput(Process& p, std::string_view line);
// Types text as it stands: at a terminal, "\r" is Enter, 0x03 Ctrl+C and 0x04 Ctrl+D.
void type(Process& p, std::string_view text);
// Types a line and Enter; at a terminal, also checks that the line is echoed.
void typeLine(Process& p, std::string_view line);
// Expects text to be the next output, exactly. On a mismatch the program is killed.
bool expectNext(Process& p, std::string_view text);
// Reads up to and including the first mark, and returns it.
std::string readUntil(Process& p, std::string_view mark);
// Goes through the text that matches pattern right where the test stands, reading more as long
// as it does not match yet; returns the match and its groups, or nothing after a failure.
std::vector<std::string> readMatch(Process& p, const std::regex& pattern);
// Ends the input: closes the pipe, or types the setup's endKeys at a terminal (so at the start of
// a line).
void endInput(Process& p);
// Closes the pipe the program prints into, so that its writes fail from then on.
void closeOutput(Process& p);
// Ctrl+C at a terminal; SIGINT through pipes.
void interrupt(Process& p);
// Waits until the program prints something or its output ends; says whether it printed.
bool printsAnything(Process& p);
// The first line the program writes to standard error, once it is there in full; through pipes.
std::string firstErrorLine(Process& p);
// Everything the program prints from here until its output closes; with outputOutlivesIt, until
// it has ended.
std::string readRest(Process& p);
Ending waitExit(Process& p);
// Expects the program to end by itself with code, and to have written nothing to standard error.
void expectExit(Process& p, int code);
// The terminal's modes as they are now, after the program too; at a terminal only.
termios terminalModes(const Process& p);
// How many threads the running program has, as the system counts them; -1 if it cannot tell.
int threadCount(const Process& p);
// Why program cannot be refused a thread here (Limits::noThreads), for a test to skip with; empty
// when it can.
std::string whyThreadsCannotBeRefused(const std::string& program);

// A test's own texts and patterns: text with a "{name}" for each value it stands for.
using Values = std::vector<std::pair<std::string_view, std::string>>;
// text with each "{name}" in values replaced by its value.
std::string filled(std::string_view text, const Values& values);
// text as a regular expression: the text as it stands, each "{name}" in values as its pattern,
// in a group of its own.
std::string patternOf(std::string_view text, const Values& values);
