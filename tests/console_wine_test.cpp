// The Windows timesquiz.exe played at a real console: Wine on a pseudo-terminal, whose console
// host maps the terminal, so the game reads and writes through the console API as on Windows.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_of_test.h"
#include "game_texts.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Wine can take seconds to start on a busy machine; the game itself answers at once.
constexpr auto patience = 60s;

// One run under Wine at a pseudo-terminal of its own.
struct ConsoleRun {
  pid_t pid = -1;         // Wine, the leader of the terminal's session
  int terminal = -1;      // the pseudo-terminal's master: what the player types and sees
  std::string raw;        // every byte that reached the terminal
  std::string screen;     // the text that raw shows on the screen
  std::size_t taken = 0;  // how much of screen the test has gone through
  bool tookTerminal = false;
};

// Wine's console host draws on the terminal with a few control sequences of its own: it hides
// the cursor while it writes, erases the rest of a line, and moves right over blanks at a line's
// end. The text on the screen is what they leave: the cursor movement as the blanks it passes,
// the rest dropped, and line ends without their carriage returns. Any other sequence stays in the
// text, so that a new one fails the test rather than pass unseen.
std::string screenText(std::string_view raw) {
  static const std::regex drawing(R"(\x1B\[(\?25[lh]|K|(\d+)C)|\r)");
  std::string text;
  auto from = raw.cbegin();
  for (std::cregex_iterator it(raw.cbegin(), raw.cend(), drawing), end; it != end; ++it) {
    text.append(from, (*it)[0].first);
    if ((*it)[2].matched) text.append(std::stoul((*it)[2].str()), ' ');
    from = (*it)[0].second;
  }
  text.append(from, raw.cend());
  return text;
}

// Starts a command, Wine or a shell that runs it, at a new pseudo-terminal with the build's Wine
// prefix. The terminal's suspend character is turned off: on a terminal Ctrl+Z would stop Wine,
// not reach the console as the key it is on Windows.
ConsoleRun startAtConsole(std::vector<std::string> arguments) {
  const std::vector<std::string> head = {"env",
                                         "-u",
                                         "DISPLAY",
                                         "-u",
                                         "WAYLAND_DISPLAY",
                                         "TERM=xterm",
                                         "WINEDEBUG=-all",
                                         std::string("WINEPREFIX=") + WINE_PREFIX};
  arguments.insert(arguments.begin(), head.begin(), head.end());
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ConsoleRun run;
  const pid_t test = getpid();
  run.pid = forkpty(&run.terminal, nullptr, nullptr, &size);
  if (run.pid == 0) {
    endWithTest(test);
    termios modes{};
    tcgetattr(STDIN_FILENO, &modes);
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (run.pid < 0) std::abort();
  return run;
}

ConsoleRun startGame() { return startAtConsole({"wine", QUIZ_EXE}); }

// Starts the game through console_parent.exe, which shares its console, hands it over in
// inputMode and, with readsNextLine, reads the line typed after the game.
ConsoleRun startGameUnderParent(unsigned inputMode, bool readsNextLine) {
  char mode[16];
  std::snprintf(mode, sizeof mode, "%X", inputMode);
  // The parent starts the game by its Windows path: a new prefix's drive Z: is the Unix root.
  std::vector<std::string> arguments = {"wine", CONSOLE_PARENT_EXE, mode,
                                        std::string("Z:") + QUIZ_EXE};
  if (readsNextLine) arguments.emplace_back("next");
  return startAtConsole(arguments);
}

std::string shown(const ConsoleRun& run) { return run.screen.substr(run.taken); }

// Stops a run that went off script, with everything that Wine ever started on its terminal.
void giveUp(ConsoleRun& run, const std::string& why) {
  ADD_FAILURE() << why << "\nThe screen after what the test took:\n" << shown(run);
  if (run.pid > 0) {
    kill(-run.pid, SIGKILL);
    waitpid(run.pid, nullptr, 0);
    close(run.terminal);
    run.pid = -1;
  }
}

// Takes whatever the terminal has, waiting at most until deadline; false once nothing more
// comes.
bool readMore(ConsoleRun& run, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  pollfd ready{run.terminal, POLLIN, 0};
  if (left <= 0ms || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
  char buffer[4096];
  const ssize_t got = read(run.terminal, buffer, sizeof buffer);
  if (got <= 0) return false;
  run.raw.append(buffer, static_cast<std::size_t>(got));
  // A control sequence or a character may come in pieces: the whole is read again.
  run.screen = screenText(run.raw);
  return true;
}

// Goes through the screen text that matches pattern right where the test stands, reading more
// as long as it does not match yet; nothing may be skipped, so a test that goes through a whole
// run has checked all of it. Gives up when the text stops coming first.
bool awaitScreen(ConsoleRun& run, const std::regex& pattern, std::smatch* found = nullptr) {
  if (run.pid < 0) return false;
  const auto deadline = Clock::now() + patience;
  std::smatch match;
  while (!std::regex_search(run.screen.cbegin() + static_cast<std::ptrdiff_t>(run.taken),
                            run.screen.cend(), match, pattern,
                            std::regex_constants::match_continuous)) {
    if (!readMore(run, deadline)) {
      giveUp(run, "The screen did not go on as expected.");
      return false;
    }
  }
  run.taken = static_cast<std::size_t>(match[0].second - run.screen.cbegin());
  if (found != nullptr) *found = match;
  return true;
}

std::string escaped(std::string_view text) {
  return std::regex_replace(std::string(text), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Goes through text, which must be the next on the screen, exactly; gives up as soon as the
// screen says otherwise.
bool expectScreen(ConsoleRun& run, std::string_view text) {
  if (run.pid < 0) return false;
  const auto deadline = Clock::now() + patience;
  for (;;) {
    const std::string_view rest = std::string_view(run.screen).substr(run.taken);
    if (rest.starts_with(text)) {
      run.taken += text.size();
      return true;
    }
    if (!text.starts_with(rest) || !readMore(run, deadline)) {
      giveUp(run, "Expected next on the screen:\n" + std::string(text));
      return false;
    }
  }
}

// Types keys at the console. The first keys wait until Wine's console host has taken the
// terminal from its line discipline, which echoes and edits lines of its own until then.
void type(ConsoleRun& run, std::string_view keys) {
  if (run.pid < 0) return;
  const auto deadline = Clock::now() + patience;
  while (!run.tookTerminal) {
    termios modes{};
    tcgetattr(run.terminal, &modes);
    run.tookTerminal = (modes.c_lflag & ECHO) == 0;
    if (Clock::now() > deadline) return giveUp(run, "Wine's console never took the terminal.");
    if (!run.tookTerminal) std::this_thread::sleep_for(10ms);
  }
  while (!keys.empty()) {
    const ssize_t written = write(run.terminal, keys.data(), keys.size());
    if (written <= 0) return giveUp(run, "The terminal took no keys.");
    keys.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Waits for Wine to end, and gives its exit status, which is the Windows process's.
int exitStatus(ConsoleRun& run) {
  if (run.pid < 0) return -1;
  const auto deadline = Clock::now() + patience;
  int status = 0;
  while (waitpid(run.pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      giveUp(run, "Wine did not exit.");
      return -1;
    }
    if (!readMore(run, Clock::now() + 10ms)) std::this_thread::sleep_for(10ms);
  }
  // Whatever Wine wrote last is still in the terminal.
  while (readMore(run, Clock::now() + 100ms)) {
  }
  close(run.terminal);
  run.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The banner and the start prompt, exactly as the player must see them.
const std::string startScreen = std::string(banner) + std::string(startPrompt);

struct Question {
  std::int64_t number = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  [[nodiscard]] std::string product() const { return std::to_string(x * y); }
  [[nodiscard]] std::string wrongText() const {
    return "!!! - неправильно (" + std::to_string(x) + " x " + std::to_string(y) + " = " +
           product() + ")";
  }
};

// The next question, or nothing once the summary comes instead.
std::optional<Question> nextQuestion(ConsoleRun& run) {
  std::smatch match;
  if (!awaitScreen(run, std::regex("\n(\\d+)\\. (\\d+) x (\\d+) = |(?=\n\nУра!!!)"), &match)) {
    return std::nullopt;
  }
  if (!match[1].matched) return std::nullopt;
  return Question{std::stoll(match[1]), std::stoll(match[2]), std::stoll(match[3])};
}

const std::string rightVerdict = "(Восхитительно|Отлично|Хорошо|Верно)";

// The points a right answer's verdict earns by the grading table.
std::int64_t pointsOf(const std::string& verdict) {
  if (verdict == "Восхитительно") return 5;
  if (verdict == "Отлично") return 3;
  if (verdict == "Хорошо") return 2;
  return 1;
}

// An answer that is no number, so counts as 0, and how the console echoes it (a pattern).
struct TypedText {
  std::string keys;
  std::string echo;
};

// Starts the game at the start prompt and plays it up to the exit prompt: the first questions
// get the texts in typed, the rest their products. Every answer must show as typed, and every
// verdict and the summary as due; false when the game did not get there.
bool playToExitPrompt(ConsoleRun& run, const std::vector<TypedText>& typed) {
  if (!expectScreen(run, startScreen)) return false;
  type(run, "\r");
  if (!expectScreen(run, "\n")) return false;
  std::int64_t asked = 0;
  std::int64_t wrong = 0;
  std::int64_t score = 0;
  while (const std::optional<Question> question = nextQuestion(run)) {
    EXPECT_EQ(question->number, ++asked);
    if (score >= 50) {
      giveUp(run, "The game went on after the goal.");
      return false;
    }
    const auto index = static_cast<std::size_t>(asked - 1);
    const bool textual = index < typed.size();
    const std::string answer = textual ? typed[index].keys : question->product();
    type(run, answer + "\r");
    const std::string echo = textual ? typed[index].echo : answer;
    const bool right = !textual || question->x * question->y == 0;
    const std::string verdict = right ? rightVerdict : escaped(question->wrongText());
    std::smatch shownVerdict;
    std::string pattern = echo;
    pattern += "\n";
    pattern += verdict;
    if (!awaitScreen(run, std::regex(pattern), &shownVerdict)) {
      return false;
    }
    wrong += right ? 0 : 1;
    score += right ? pointsOf(shownVerdict[1]) : -10;
  }
  EXPECT_GE(score, 50);
  std::string summary =
      "\n\nУра!!! Вы выиграли!\nВсего было задано вопросов: " + std::to_string(asked);
  if (wrong > 0) summary += "\nНеправильных ответов: " + std::to_string(wrong);
  summary += "\nОбщее время: \\d+\\.\\d сек\\., среднее \\d+\\.\\d\\d сек\\.";
  return awaitScreen(run, std::regex(summary + escaped(exitPrompt)));
}

// Where the game waits for the player.
enum class Stage { startPrompt, question, exitPrompt };

// Plays, typing Enter at the start prompt and answering right, until the game waits at stage.
bool reach(ConsoleRun& run, Stage stage) {
  if (stage == Stage::exitPrompt) return playToExitPrompt(run, {});
  if (!expectScreen(run, startScreen)) return false;
  if (stage == Stage::startPrompt) return true;
  type(run, "\r");
  return expectScreen(run, "\n") && nextQuestion(run);
}

// A game at the console from the banner to the last Enter: the frame and the Cyrillic drawn
// right, Cyrillic and an emoji typed as answers and shown as typed, every verdict, the summary.
TEST(WineConsole, PlaysAWholeGame) {
  ConsoleRun run = startGame();
  // Wine 8's console echoes each half of a surrogate pair as a character of its own; the game
  // reads the pair whole all the same.
  ASSERT_TRUE(
      playToExitPrompt(run, {{"сорок", "сорок"}, {"\U0001F600", "(?:\U0001F600|\uFFFD\uFFFD)"}}));
  type(run, "\r");
  EXPECT_TRUE(expectScreen(run, "\n"));
  EXPECT_EQ(exitStatus(run), 0);
  EXPECT_EQ(shown(run), "") << "more after the last Enter";
}

TEST(WineConsole, EndsWithStatusTwoOnCtrlC) {
  const struct {
    std::string name;
    Stage stage;
  } cases[] = {{"at the start prompt", Stage::startPrompt}, {"at a question", Stage::question}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ConsoleRun run = startGame();
    ASSERT_TRUE(reach(run, row.stage));
    type(run, "\x03");
    EXPECT_EQ(exitStatus(run), 2);
    EXPECT_EQ(shown(run), "") << "Ctrl+C printed something";
  }
}

// The game takes each standard handle for what it is: with its input a pipe and its output the
// console, it reads the pipe's bytes, and writes characters to the console, as the banner's
// frame and Cyrillic show. The pipe holds the start line only, then ends.
TEST(WineConsole, ReadsAPipeWhileWritingToTheConsole) {
  ConsoleRun run = startAtConsole({"sh", "-c", R"(printf '\n' | exec wine "$0")", QUIZ_EXE});
  ASSERT_TRUE(expectScreen(run, startScreen));
  EXPECT_TRUE(nextQuestion(run)) << "no question after the start line from the pipe";
  EXPECT_TRUE(expectScreen(run, "\n"));
  EXPECT_EQ(exitStatus(run), 1);
  EXPECT_EQ(shown(run), "");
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
       "^Zecho LEAKED\n\n", 0x1F1, Stage::startPrompt, 1, true},
      {"as usual, Ctrl+Z alone at a question", "\x1A\r", "^Z\n\n", 0x1F7, Stage::question, 1, true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ConsoleRun run = startGameUnderParent(row.mode, row.nextLine);
    if (!reach(run, row.stage)) {
      ADD_FAILURE() << "the game did not get to where the keys are typed";
      continue;
    }
    type(run, row.keys);
    char report[64];
    std::snprintf(report, sizeof report, "[exit %d, input mode %X]\n", row.status, row.mode);
    EXPECT_TRUE(expectScreen(run, row.after + report));
    if (row.nextLine) {
      type(run, "после\r");
      EXPECT_TRUE(expectScreen(run, "после\n[next line после\\r\\n]\n"));
    }
    EXPECT_EQ(exitStatus(run), row.status);
    EXPECT_EQ(shown(run), "");
  }
}

}  // namespace
