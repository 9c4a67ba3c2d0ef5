// The Windows timesquiz.exe played at a real console: Wine on a pseudo-terminal, whose console
// host maps the terminal, so the game reads and writes through the console API as on Windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "player.h"
#include "under_wine.h"

namespace {

// Starts the game through console_parent.exe, which shares its console, hands it over in
// inputMode and, with readsNextLine, reads the line typed after the game.
std::vector<std::string> underParent(unsigned inputMode, bool readsNextLine) {
  char mode[16];
  std::snprintf(mode, sizeof mode, "%X", inputMode);
  // The parent starts the game by its Windows path: a new prefix's drive Z: is the Unix root.
  std::vector<std::string> program = {"wine", CONSOLE_PARENT_EXE, mode,
                                      std::string("Z:") + QUIZ_EXE};
  if (readsNextLine) program.emplace_back("next");
  return wineCommand(program);
}

// An answer that is no number, so counts as 0, and how the console echoes it (a pattern).
struct TypedText {
  std::string keys;
  std::string echo;
};

// A game at the console from the banner to the last Enter: the frame and the Cyrillic drawn
// right, Cyrillic and an emoji typed as answers and shown as typed, every verdict, the summary.
TEST(WineConsole, PlaysAWholeGame) {
  // Wine 8's console echoes each half of a surrogate pair as a character of its own; the game
  // reads the pair whole all the same.
  const TypedText typed[] = {{"сорок", "сорок"},
                             {"\U0001F600", "(?:\U0001F600|\uFFFD\uFFFD)"}};
  Player p{Via::wineConsole};
  ASSERT_TRUE(reach(p, Stage::start));
  answer(p, "");
  for (const TypedText& text : typed) {
    const Question q = readQuestion(p);
    type(p.process, text.keys + "\r");
    ASSERT_FALSE(readMatch(p.process, std::regex(text.echo + "\n")).empty());
    ASSERT_TRUE(expectVerdict(p, q, 0));
  }
  ASSERT_TRUE(answerToTheEnd(p));
  expectSummary(p, static_cast<std::int64_t>(p.questions.size()), p.wrongAnswers);
  answer(p, "");
  EXPECT_EQ(readRest(p.process), "") << "more after the last Enter";
  expectExit(p.process, 0);
}

TEST(WineConsole, EndsWithStatusTwoOnCtrlC) {
  const struct {
    std::string name;
    Stage stage;
  } cases[] = {{"at the start prompt", Stage::start}, {"at a question", Stage::question}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    Player p{Via::wineConsole};
    ASSERT_TRUE(reach(p, row.stage));
    interrupt(p.process);
    EXPECT_EQ(readRest(p.process), "") << "Ctrl+C printed something";
    expectExit(p.process, 2);
  }
}

// The game takes each standard handle for what it is: with its input a pipe and its output the
// console, it reads the pipe's bytes, and writes characters to the console, as the banner's
// frame and Cyrillic show. The pipe holds the start line only, then ends.
TEST(WineConsole, ReadsAPipeWhileWritingToTheConsole) {
  std::vector<std::string> command = {"/bin/sh", "-c", R"(printf '\n' | exec "$@")", "sh"};
  const std::vector<std::string> game = wineCommand({"wine", QUIZ_EXE});
  command.insert(command.end(), game.begin(), game.end());
  Player p{Via::wineConsole, command};
  expectStart(p);
  readQuestion(p);
  EXPECT_EQ(readRest(p.process), "\n");
  expectExit(p.process, 1);
}

// The console goes back to its parent as the parent handed it over, whichever way the game
// ends; and a line cut short by Ctrl+Z is the game's to the end, so the parent reads the next
// line typed, not what was left of it. A console handed over raw still reads lines.
TEST(WineConsole, GivesTheConsoleBackAsItFoundIt) {
  const struct {
    std::string name;
    std::string keys;   // the keys that end the game
    std::string after;  // the screen after the keys, up to the parent's report
    unsigned mode;      // the input mode handed over: 0x1F7 as usual, 0x1F1 raw
    Stage stage;        // where the keys are typed
    int status;         // the game's exit status
    bool nextLine;      // whether the parent reads a line after the game
  } cases[] = {
      {"raw, the last Enter", "\r", "\n", 0x1F1, Stage::exitPrompt, 0, true},
      // Wine's console keeps the read that the ended game had waiting, and gives it the next
      // line: the parent would not get it.
      {"raw, Ctrl+C at a question", "\x03", "", 0x1F1, Stage::question, 2, false},
      {"raw, Ctrl+Z and a command at the start prompt",
       "\x1A"
       "echo LEAKED\r",
       "^Zecho LEAKED\n\n", 0x1F1, Stage::start, 1, true},
      {"as usual, Ctrl+Z alone at a question", "\x1A\r", "^Z\n\n", 0x1F7, Stage::question, 1, true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    Player p{Via::wineConsole, underParent(row.mode, row.nextLine)};
    if (!reach(p, row.stage)) {
      ADD_FAILURE() << "the game did not get to where the keys are typed";
      continue;
    }
    type(p.process, row.keys);
    char report[64];
    std::snprintf(report, sizeof report, "[exit %d, input mode %X]\n", row.status, row.mode);
    EXPECT_TRUE(expectNext(p.process, row.after + report));
    if (row.nextLine) {
      type(p.process, "после\r");
      EXPECT_TRUE(expectNext(p.process, "после\n[next line после\\r\\n]\n"));
    }
    EXPECT_EQ(readRest(p.process), "");
    expectExit(p.process, row.status);
  }
}

}  // namespace
