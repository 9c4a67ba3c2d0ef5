// Measures the quiz in each of its link modes against baselines built beside it: start-up, peak
// memory, turnaround through pipes, CPU per question and CPU use while a question waits. Times
// are taken in paired rounds over several sets of fresh copies of every program; prints one table.
// Every game is played through the tests' driver, which checks each text the programs print.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "player.h"

// A program that goes off script, or keeps the driver waiting, stops the benchmark: its figures
// would not be those of the game.
void reportFailure(const std::string& why) {
  std::fprintf(stderr, "quiz_bench: %s\n", why.c_str());
  std::_Exit(2);
}

namespace {

// A program under measurement.
struct Program {
  std::string name;  // as the table shows it
  std::string path;  // the executable
};

// How much is measured; --quick only checks that everything runs.
struct Plan {
  int sets = 12;               // sets of fresh copies of every program, each timed in full
  int startUpRounds = 100;     // rounds of a set, each one start-up of each program
  int turnaroundRounds = 200;  // rounds of a set, each `questions` turnarounds of each program
  int questions = 20;          // questions each program answers in a round
  int warmUp = 100;            // questions each game of a set answers before its first round
  int memoryStarts = 20;       // start-ups of each program through the launcher, for peak memory
  int games = 20;              // whole games of each quiz build
  int waits = 3;               // questions left waiting, for each quiz build
  double waitSeconds = 2.0;    // how long each of them waits
};

// Median, quartiles and range of a set of measurements.
struct Figures {
  double median = 0;
  double lowQuartile = 0;
  double highQuartile = 0;
  double min = 0;
  double max = 0;
};

[[noreturn]] void fail(const std::string& what) {
  const std::string reason = std::error_code(errno, std::generic_category()).message();
  std::fprintf(stderr, "quiz_bench: %s (%s)\n", what.c_str(), reason.c_str());
  std::_Exit(2);
}

std::int64_t nowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

Figures figuresOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // The value a fraction of the way from the lowest to the highest, between two when it falls
  // between them.
  const auto at = [&values](double fraction) {
    const double position = fraction * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double share = position - static_cast<double>(below);
    return values[below] * (1 - share) + values[above] * share;
  };
  return {at(0.5), at(0.25), at(0.75), values.front(), values.back()};
}

// Starts the program at path with its standard input and output on devNull. The start-up is
// timed without the driver, which forks to set up its child: a fork copies the benchmark's own
// page tables, a cost that would count in every program's start-up, and posix_spawn does not.
pid_t spawnQuietly(const std::string& path, int devNull) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, devNull, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, devNull, STDOUT_FILENO);
  std::string argument = path;
  std::array<char*, 2> arguments = {argument.data(), nullptr};
  pid_t pid = 0;
  const int failure = posix_spawn(&pid, path.c_str(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    errno = failure;
    fail("cannot start " + path);
  }
  return pid;
}

int reapStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail("waitpid");
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The command that starts the program at path through the launcher, which reports the program's
// process id and, once it has ended, its peak memory and the launcher's own.
std::vector<std::string> launched(const std::string& path) { return {LAUNCHER, path}; }

// The process id of the launched program itself, whose CPU clock the measures read.
pid_t programOf(Player& p) {
  const long pid = std::strtol(firstErrorLine(p.process).c_str(), nullptr, 10);
  if (pid <= 0) reportFailure("no process id from the launcher");
  return static_cast<pid_t>(pid);
}

// The peaks the launcher reports, in KiB: the program's, and the launcher's own, below which the
// program's figure is not exact.
struct Peaks {
  double program = 0;
  double launcher = 0;
};

// Ends p's input, takes the rest of its output and expects it to exit with code; returns the
// peaks the launcher reported.
Peaks finish(Player& p, int code, const std::string& name) {
  endInput(p.process);
  readRest(p.process);
  const Ending ending = waitExit(p.process);
  if (!ending.exited || ending.code != code) {
    reportFailure(name + ": expected exit status " + std::to_string(code) + ", got " +
                  (ending.exited ? std::to_string(ending.code)
                                 : "signal " + std::to_string(ending.signal)));
  }
  Peaks peaks;
  const std::size_t report = p.process.errorText.find('\n') + 1;
  if (std::sscanf(p.process.errorText.c_str() + report, "%lf %lf", &peaks.program,
                  &peaks.launcher) != 2) {
    reportFailure(name + ": no peaks from the launcher");
  }
  return peaks;
}

// The status a program exits with when its input ends at once: the hello worlds exit with 0, the
// quiz and the floors with 1, as when the input ends before the game.
int endOfInputStatus(const Program& program) { return program.name.starts_with("C hello") ? 0 : 1; }

// Plays the start line and reads question 1.
Question startGame(Player& p) {
  expectStart(p);
  answer(p, "");
  return readQuestion(p);
}

// The value to answer q with: right, or wrong by a value a later question can make right.
std::int64_t answerTo(const Question& q, bool right) {
  return right ? q.product() : wrongButPossible(q);
}

// Answers q with value, expects the verdict, and reads the next question.
Question answerAndRead(Player& p, const Question& q, std::int64_t value) {
  answer(p, std::to_string(value));
  expectVerdict(p, q, value);
  return readQuestion(p);
}

// The CPU time the whole process (every thread) has used so far.
std::int64_t processCpuNs(pid_t pid) {
  clockid_t clock = 0;
  timespec used{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) {
    fail("process CPU clock");
  }
  return std::int64_t{used.tv_sec} * 1'000'000'000 + used.tv_nsec;
}

// What a measure takes in one set: costs[program][round].
using RoundCosts = std::vector<std::vector<double>>;

// The order in which the programs take their turns in a round, shuffled anew for each round.
// Turns in a fixed or alternating order would give some programs a place of their own: at the
// ends of a reversed order a program takes two turns in a row, the second warm from the first,
// which put two copies of one file 2% apart.
std::vector<std::size_t> orderOf(std::size_t programs, std::mt19937& random) {
  std::vector<std::size_t> order(programs);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  return order;
}

// Each program started once a round with standard input at its end and standard output
// discarded: the wall time from spawn to reaped, in ms.
RoundCosts measureStartUp(const std::vector<Program>& programs, int rounds, std::mt19937& random) {
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) fail("/dev/null");
  RoundCosts times(programs.size());
  for (int round = 0; round < rounds; ++round) {
    for (const std::size_t i : orderOf(programs.size(), random)) {
      const std::int64_t start = nowNs();
      const int status = reapStatus(spawnQuietly(programs[i].path, devNull));
      times[i].push_back(static_cast<double>(nowNs() - start) / 1e6);
      if (status != endOfInputStatus(programs[i])) fail(programs[i].name + ": wrong exit status");
    }
  }
  close(devNull);
  return times;
}

// Each program started through the launcher, its input ended at once, runs times: its peak
// memory in KiB, and the launcher's own peaks, below which no figure is exact.
RoundCosts measureStartMemory(const std::vector<Program>& programs, int runs,
                              std::vector<double>& launcher) {
  RoundCosts memory(programs.size());
  for (int run = 0; run < runs; ++run) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      Player p(Via::pipes, launched(programs[i].path));
      const Peaks peaks = finish(p, endOfInputStatus(programs[i]), programs[i].name);
      memory[i].push_back(peaks.program);
      launcher.push_back(peaks.launcher);
    }
  }
  return memory;
}

// Whole games won at full speed, each answer right, then the exit line. Peak memory, in KiB.
std::vector<std::vector<double>> measureGames(const std::vector<Program>& builds, int games) {
  std::vector<std::vector<double>> memory(builds.size());
  for (int game = 0; game < games; ++game) {
    for (std::size_t k = 0; k < builds.size(); ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(game)) % builds.size();
      Player p(Via::pipes, launched(builds[i].path));
      reach(p, Stage::exitPrompt);
      answer(p, "");
      memory[i].push_back(finish(p, 0, builds[i].name).program);
    }
  }
  return memory;
}

// What one set's long games gave: the mean turnaround of each program in each round, in µs,
// its CPU time per question in each round, in µs, and its peak memory over the game, in KiB.
struct Turnarounds {
  RoundCosts times;
  RoundCosts cpu;
  std::vector<double> memory;
};

// Every program plays one long game; in each round each answers plan.questions questions in
// turn. A turnaround runs from the answer typed to the verdict and the next question read in
// full. Two right answers and a wrong one keep the score from ever reaching the goal.
Turnarounds measureTurnaround(const std::vector<Program>& programs, const Plan& plan,
                              std::mt19937& random) {
  std::deque<Player> players;
  std::vector<pid_t> ids;
  std::vector<Question> pending;
  for (const Program& program : programs) {
    Player& p = players.emplace_back(Via::pipes, launched(program.path));
    ids.push_back(programOf(p));
    pending.push_back(startGame(p));
  }
  std::vector<long> answered(players.size(), 0);
  // Answers player i's question and reads its next one: the time that took, in ns.
  const auto turnAround = [&](std::size_t i) {
    const std::int64_t value = answerTo(pending[i], ++answered[i] % 3 != 0);
    const std::int64_t start = nowNs();
    pending[i] = answerAndRead(players[i], pending[i], value);
    return nowNs() - start;
  };
  for (int question = 0; question < plan.warmUp; ++question) {
    for (std::size_t i = 0; i < players.size(); ++i) turnAround(i);
  }
  Turnarounds result{RoundCosts(programs.size()), RoundCosts(programs.size()), {}};
  for (int round = 0; round < plan.turnaroundRounds; ++round) {
    for (const std::size_t i : orderOf(players.size(), random)) {
      const std::int64_t cpuBefore = processCpuNs(ids[i]);
      std::int64_t took = 0;
      for (int question = 0; question < plan.questions; ++question) took += turnAround(i);
      const auto used = static_cast<double>(processCpuNs(ids[i]) - cpuBefore);
      result.times[i].push_back(static_cast<double>(took) / 1e3 / plan.questions);
      result.cpu[i].push_back(used / 1e3 / plan.questions);
    }
  }
  for (std::size_t i = 0; i < players.size(); ++i) {
    result.memory.push_back(finish(players[i], 1, programs[i].name).program);
  }
  return result;
}

// Every build waits at a question at the same time; the CPU each process uses meanwhile, in ms.
std::vector<std::vector<double>> measureWaiting(const std::vector<Program>& builds,
                                                const Plan& plan) {
  std::deque<Player> players;
  std::vector<pid_t> ids;
  std::vector<Question> pending;
  for (const Program& build : builds) {
    Player& p = players.emplace_back(Via::pipes, launched(build.path));
    ids.push_back(programOf(p));
    pending.push_back(startGame(p));
  }
  std::vector<std::vector<double>> used(builds.size());
  for (int wait = 0; wait < plan.waits; ++wait) {
    // A question's last steps after it is written, the clock and the read that goes to sleep,
    // are not yet the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::int64_t> before;
    before.reserve(players.size());
    for (const pid_t id : ids) before.push_back(processCpuNs(id));
    std::this_thread::sleep_for(std::chrono::duration<double>(plan.waitSeconds));
    for (std::size_t i = 0; i < players.size(); ++i) {
      used[i].push_back(static_cast<double>(processCpuNs(ids[i]) - before[i]) / 1e6);
      const std::int64_t value = answerTo(pending[i], false);
      pending[i] = answerAndRead(players[i], pending[i], value);
    }
  }
  for (std::size_t i = 0; i < players.size(); ++i) finish(players[i], 1, builds[i].name);
  return used;
}

// A ratio the table shows, program ÷ baseline, as indices into a measure's programs.
struct Ratio {
  std::size_t program = 0;
  std::size_t baseline = 0;
};

// The ratios of a measure whose programs are its baselines, then the builds (the three link
// modes, then any named on the command line), then a second copy of the fully static build:
// each build against the first two baselines, the first baseline against the second, each build
// named on the command line against the fully static one, and the second copy against the first,
// whose spread is what chance alone does to a ratio.
std::vector<Ratio> ratiosOf(std::size_t baselines, std::size_t builds) {
  const std::size_t fullyStatic = baselines + 2;
  const std::size_t secondCopy = baselines + builds;
  std::vector<Ratio> ratios;
  for (std::size_t baseline = 0; baseline < 2; ++baseline) {
    for (std::size_t build = baselines; build < secondCopy; ++build) {
      ratios.push_back({build, baseline});
    }
  }
  ratios.push_back({0, 1});
  for (std::size_t build = fullyStatic + 1; build < secondCopy; ++build) {
    ratios.push_back({build, fullyStatic});
  }
  ratios.push_back({secondCopy, fullyStatic});
  return ratios;
}

// What a timed measure keeps of each set: each program's median over the set's rounds, and each
// ratio's median over the set's per-round ratios.
struct Summary {
  std::vector<Ratio> ratios;
  std::vector<std::vector<double>> costs;      // [program][set]
  std::vector<std::vector<double>> ratioSets;  // [ratio][set]
};

void addSet(Summary& summary, const RoundCosts& costs) {
  summary.costs.resize(costs.size());
  summary.ratioSets.resize(summary.ratios.size());
  for (std::size_t i = 0; i < costs.size(); ++i) {
    summary.costs[i].push_back(figuresOf(costs[i]).median);
  }
  for (std::size_t k = 0; k < summary.ratios.size(); ++k) {
    const std::vector<double>& program = costs[summary.ratios[k].program];
    const std::vector<double>& baseline = costs[summary.ratios[k].baseline];
    std::vector<double> perRound;
    perRound.reserve(program.size());
    for (std::size_t round = 0; round < program.size(); ++round) {
      perRound.push_back(program[round] / baseline[round]);
    }
    summary.ratioSets[k].push_back(figuresOf(perRound).median);
  }
}

// Pads text with spaces to width characters, counting a UTF-8 sequence as one.
std::string padded(const std::string& text, std::size_t width) {
  const auto characters = static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char byte) { return (byte & 0xC0) != 0x80; }));
  return text + std::string(width > characters ? width - characters : 0, ' ');
}

void printRow(const std::string& measure, const std::string& what, const Figures& figures,
              const std::string& unit) {
  std::printf("%s %s %9.3f %9.3f %9.3f %9.3f %9.3f  %s\n", padded(measure, 22).c_str(),
              padded(what, 50).c_str(), figures.median, figures.lowQuartile, figures.highQuartile,
              figures.min, figures.max, unit.c_str());
}

// Each program's figure, then each ratio's; the medians and ranges are over the sets.
void printSummary(const std::string& measure, const std::vector<Program>& programs,
                  const Summary& summary, const std::string& unit) {
  for (std::size_t i = 0; i < programs.size(); ++i) {
    printRow(measure, programs[i].name, figuresOf(summary.costs[i]), unit);
  }
  for (std::size_t k = 0; k < summary.ratios.size(); ++k) {
    const Ratio& ratio = summary.ratios[k];
    printRow(measure, programs[ratio.program].name + " ÷ " + programs[ratio.baseline].name,
             figuresOf(summary.ratioSets[k]), "×");
  }
}

void printEach(const std::string& measure, const std::vector<Program>& programs,
               const std::vector<std::vector<double>>& values, const std::string& unit) {
  for (std::size_t i = 0; i < programs.size(); ++i) {
    printRow(measure, programs[i].name, figuresOf(values[i]), unit);
  }
}

// The system's load averages, which say how far the figures can be trusted on a shared machine.
std::string loadAverage() {
  std::string text(64, '\0');
  const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  const ssize_t got = fd < 0 ? -1 : read(fd, text.data(), text.size());
  if (fd >= 0) close(fd);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  const std::size_t third = text.find(' ', text.find(' ', text.find(' ') + 1) + 1);
  return text.substr(0, third);
}

long fileSize(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) fail("stat " + path);
  return static_cast<long>(status.st_size);
}

// Copies the executable at path into directory, written in one piece, and returns the copy's
// path. Every program is measured from such a copy: how a file was written decides in what
// pieces the system caches it, and so how much each page fault maps, and the same bytes as the
// linker leaves them started up to 8% slower than a copy, more than some of the gaps measured.
std::string copyOf(const std::string& path, const std::string& directory) {
  static int copies = 0;
  const int from = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) fail("open " + path);
  std::string bytes(static_cast<std::size_t>(fileSize(path)), '\0');
  if (read(from, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    fail("read " + path);
  }
  close(from);
  std::string copy =
      directory + "/" + std::to_string(++copies) + "-" + path.substr(path.rfind('/') + 1);
  const int to = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
  if (to < 0 || write(to, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    fail("write " + copy);
  }
  close(to);
  return copy;
}

// A new temporary directory, for one set of copies.
std::string freshDirectory() {
  std::string directory = (std::filesystem::temp_directory_path() / "quiz_bench.XXXXXX").string();
  if (mkdtemp(directory.data()) == nullptr) fail("mkdtemp");
  return directory;
}

// The programs, each path replaced by that of a copy written into directory.
std::vector<Program> copiesOf(std::vector<Program> programs, const std::string& directory) {
  for (Program& program : programs) program.path = copyOf(program.path, directory);
  return programs;
}

// The programs and, last, a second copy of the fully static build, for the timed measures.
std::vector<Program> withSecondCopy(std::vector<Program> programs) {
  programs.push_back({"quiz, fully static, 2nd copy", QUIZ_STATIC});
  return programs;
}

}  // namespace

int main(int argc, char** argv) {
  // quiz_bench [--quick] [--turnaround] [QUIZ...]: any other quiz executables named are measured
  // beside the three builds, to compare a change against them; --turnaround measures only the
  // turnaround and the CPU per question, for a quiz that starts slowly, such as one under Wine.
  Plan plan;
  bool onlyTurnaround = false;
  std::vector<Program> builds = {
      {"quiz, dynamic", QUIZ_DYNAMIC},
      {"quiz, static runtime", QUIZ_STATIC_RUNTIME},
      {"quiz, fully static", QUIZ_STATIC},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--quick") {
      plan = {.sets = 2,
              .startUpRounds = 5,
              .turnaroundRounds = 3,
              .questions = 20,
              .warmUp = 20,
              .memoryStarts = 3,
              .games = 2,
              .waits = 1,
              .waitSeconds = 0.2};
    } else if (argument == "--turnaround") {
      onlyTurnaround = true;
    } else {
      builds.push_back({argument.substr(argument.rfind('/') + 1), argument});
    }
  }
  // The baselines come first in each list, the two that every build is held against first.
  std::vector<Program> startUpPrograms = {
      {"floor, two threads", FLOOR_RENDEZVOUS},
      {"C hello world", HELLO_C},
      {"C hello world, static", HELLO_C_STATIC},
  };
  Summary startUp{ratiosOf(startUpPrograms.size(), builds.size()), {}, {}};
  startUpPrograms.insert(startUpPrograms.end(), builds.begin(), builds.end());
  std::vector<Program> turnaroundPrograms = {
      {"floor, two threads", FLOOR_RENDEZVOUS},
      {"floor, one thread", FLOOR},
  };
  Summary turnaround{ratiosOf(turnaroundPrograms.size(), builds.size()), {}, {}};
  Summary questionCpu = turnaround;
  turnaroundPrograms.insert(turnaroundPrograms.end(), builds.begin(), builds.end());

  std::printf("%d sets of fresh copies of every program. In each set:\n", plan.sets);
  if (!onlyTurnaround) {
    std::printf("- %d start-up rounds, each one start-up of each program;\n", plan.startUpRounds);
  }
  std::printf(
      "- one long game of each program: %d questions, then %d rounds of %d questions each.\n"
      "In every round the programs take turns, in an order shuffled anew for each round.\n"
      "Times: each set's median over its rounds; ratios: each set's median of the ratios within\n"
      "its rounds; the table gives their median, quartiles and range over the sets.\n",
      plan.warmUp, plan.turnaroundRounds, plan.questions);
  if (!onlyTurnaround) {
    std::printf(
        "Peak memory over %d start-ups, %d won games and each set's long game; CPU while waiting\n"
        "over %d waits of %.1f s: the median, quartiles and range of each.\n",
        plan.memoryStarts, plan.games, plan.waits, plan.waitSeconds);
  }
  std::printf("Load average before: %s\n", loadAverage().c_str());
  if (!onlyTurnaround) {
    std::printf("\n%-53s %10s\n", "Executable", "bytes");
    for (const Program& program : startUpPrograms) {
      std::printf("%-53s %10ld\n", program.name.c_str(), fileSize(program.path));
    }
  }

  std::vector<std::vector<double>> longGameMemory(turnaroundPrograms.size());
  const std::vector<Program> timedStartUps = withSecondCopy(startUpPrograms);
  const std::vector<Program> timedTurnarounds = withSecondCopy(turnaroundPrograms);
  std::mt19937 random(std::random_device{}());
  for (int set = 0; set < plan.sets; ++set) {
    const std::string directory = freshDirectory();
    if (!onlyTurnaround) {
      addSet(startUp,
             measureStartUp(copiesOf(timedStartUps, directory), plan.startUpRounds, random));
    }
    const Turnarounds games =
        measureTurnaround(copiesOf(timedTurnarounds, directory), plan, random);
    addSet(turnaround, games.times);
    addSet(questionCpu, games.cpu);
    for (std::size_t i = 0; i < longGameMemory.size(); ++i) {
      longGameMemory[i].push_back(games.memory[i]);
    }
    std::filesystem::remove_all(directory);
  }
  std::vector<std::vector<double>> startMemory;
  std::vector<double> launcherMemory;
  std::vector<std::vector<double>> gameMemory;
  std::vector<std::vector<double>> waiting;
  if (!onlyTurnaround) {
    const std::string directory = freshDirectory();
    startMemory =
        measureStartMemory(copiesOf(startUpPrograms, directory), plan.memoryStarts, launcherMemory);
    const std::vector<Program> copiedBuilds = copiesOf(builds, directory);
    gameMemory = measureGames(copiedBuilds, plan.games);
    waiting = measureWaiting(copiedBuilds, plan);
    std::filesystem::remove_all(directory);
  }

  std::printf("\n%s %s %9s %9s %9s %9s %9s  %s\n", padded("Measure", 22).c_str(),
              padded("Program", 50).c_str(), "median", "25%", "75%", "min", "max", "unit");
  if (!onlyTurnaround) {
    printSummary("start-up", timedStartUps, startUp, "ms");
    printEach("peak memory, start-up", startUpPrograms, startMemory, "KiB");
    printRow("peak memory, start-up", "(the launcher's own)", figuresOf(launcherMemory), "KiB");
    printEach("peak memory, won game", builds, gameMemory, "KiB");
  }
  printEach("peak memory, long game", turnaroundPrograms, longGameMemory, "KiB");
  printSummary("turnaround", timedTurnarounds, turnaround, "µs");
  printSummary("CPU per question", timedTurnarounds, questionCpu, "µs");
  if (!onlyTurnaround) printEach("CPU while waiting", builds, waiting, "ms");
  std::printf("\nLoad average after: %s\n", loadAverage().c_str());
  return 0;
}
