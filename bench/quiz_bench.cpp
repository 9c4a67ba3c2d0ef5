// Measures the quiz in each of its link modes against baselines built beside it: start-up, peak
// memory, turnaround through pipes, CPU per question and CPU use while a question waits. Prints
// one table.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A program under measurement.
struct Program {
  std::string name;  // as the table shows it
  std::string path;  // the executable
};

// How many times each figure is taken; --quick only checks that everything runs.
struct Rounds {
  int startUps = 300;        // start-up runs of each program
  int games = 20;            // whole games of each quiz build
  int questions = 5000;      // measured turnarounds of each program
  int warmUp = 200;          // turnarounds before those, not counted
  int waits = 3;             // questions left waiting, for each quiz build
  double waitSeconds = 2.0;  // how long each of them waits
};

// Median, 99th percentile and range of a set of measurements.
struct Figures {
  double median = 0;
  double p99 = 0;
  double min = 0;
  double max = 0;
};

// How both prompts end, the start prompt and the exit prompt.
const char* const promptEnd = "выхода\n";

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
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  // The smallest value that at least 99% of the measurements do not exceed.
  const std::size_t p99 = (n * 99 + 99) / 100 - 1;
  return {median, values[std::min(p99, n - 1)], values.front(), values.back()};
}

// Starts argv[0] with the given descriptors as its standard input, output and error; -1 leaves
// the driver's own.
pid_t spawnWith(std::vector<std::string> argv, int input, int output, int error = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  if (error >= 0) posix_spawn_file_actions_adddup2(&actions, error, STDERR_FILENO);
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (std::string& argument : argv) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  pid_t pid = 0;
  const int failure =
      posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    errno = failure;
    fail("cannot start " + argv[0]);
  }
  return pid;
}

// What a finished child left behind.
struct Finished {
  int exitStatus = -1;         // -1 unless it exited normally
  double peakKib = 0;          // the program's peak resident set size
  double launcherPeakKib = 0;  // the launcher's own, below which the program's figure is not exact
};

int reapStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail("waitpid");
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reaps a program started through the launcher and reads the peaks it reported on report.
Finished reapLaunched(pid_t pid, int report) {
  Finished finished;
  finished.exitStatus = reapStatus(pid);
  std::string text;
  char buffer[128];
  ssize_t got = 0;
  while ((got = read(report, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(report);
  if (std::sscanf(text.c_str(), "%lf %lf", &finished.peakKib, &finished.launcherPeakKib) != 2) {
    fail("no report from the launcher");
  }
  return finished;
}

// The launcher's first line: the process id of the program it started.
pid_t readProgramId(int report) {
  std::string line;
  char byte = 0;
  while (read(report, &byte, 1) == 1 && byte != '\n') line += byte;
  const auto pid = static_cast<pid_t>(std::atol(line.c_str()));
  if (pid <= 0) fail("no process id from the launcher");
  return pid;
}

// A program started through the launcher with pipes on both ends, as a player would drive it.
struct Child {
  pid_t pid = -1;      // the launcher's
  pid_t program = -1;  // the program's own
  int toChild = -1;    // its standard input
  int fromChild = -1;  // its standard output
  int report = -1;     // the launcher's report
  std::string seen;    // output read but not yet matched
};

void openPipe(int (&ends)[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe");
}

Child startPiped(const std::string& path) {
  int toChild[2];
  int fromChild[2];
  int report[2];
  openPipe(toChild);
  openPipe(fromChild);
  openPipe(report);
  Child child;
  child.pid = spawnWith({LAUNCHER, path}, toChild[0], fromChild[1], report[1]);
  close(toChild[0]);
  close(fromChild[1]);
  close(report[1]);
  child.toChild = toChild[1];
  child.fromChild = fromChild[0];
  child.report = report[0];
  child.program = readProgramId(child.report);
  return child;
}

// Ends the child's input and reads its output to the end, so that no last write of its fails.
Finished finish(Child& child) {
  close(child.toChild);
  char buffer[4096];
  while (read(child.fromChild, buffer, sizeof buffer) > 0) {
  }
  close(child.fromChild);
  return reapLaunched(child.pid, child.report);
}

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail("write to a child");
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void readMore(Child& child) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(child.fromChild, buffer, sizeof buffer);
    if (got > 0) {
      child.seen.append(buffer, static_cast<std::size_t>(got));
      return;
    }
    if (got < 0 && errno == EINTR) continue;
    fail("the child's output ended early");
  }
}

void readUntil(Child& child, std::string_view end) {
  while (!child.seen.ends_with(end)) readMore(child);
  child.seen.clear();
}

// A question as the quiz writes it: "\n<number>. <x> x <y> = ".
struct Question {
  long x = 0;
  long y = 0;
};

// Reads until the output ends with question `number` in full. A wrong-answer verdict such as
// "(8 x 5 = 40)" can also end in " = " when it arrives in pieces, so the whole last line must
// be the question.
Question readQuestion(Child& child, long number) {
  for (;;) {
    const std::size_t lineStart = child.seen.rfind('\n');
    if (lineStart != std::string::npos && child.seen.ends_with(" = ")) {
      const std::string line = child.seen.substr(lineStart + 1);
      long shown = 0;
      Question question;
      int length = 0;
      if (std::sscanf(line.c_str(), "%ld. %ld x %ld =%n", &shown, &question.x, &question.y,
                      &length) == 3 &&
          static_cast<std::size_t>(length) + 1 == line.size() && shown == number) {
        child.seen.clear();
        return question;
      }
    }
    readMore(child);
  }
}

// Plays the start line, so that the next output is question 1.
void startGame(Child& child) {
  readUntil(child, promptEnd);
  writeAll(child.toChild, "\n");
}

std::string answerLine(const Question& question, bool right) {
  return std::to_string(question.x * question.y + (right ? 0 : 1)) + "\n";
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

// Each program, started with standard input at its end and standard output discarded, in turns
// so that every program sees the same machine: the wall time from spawn to reaped, in ms, and,
// in a second start through the launcher, the peak memory in KiB.
void measureStartUp(const std::vector<Program>& programs, int runs,
                    std::vector<std::vector<double>>& times,
                    std::vector<std::vector<double>>& memory, std::vector<double>& launcher) {
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) fail("/dev/null");
  times.assign(programs.size(), {});
  memory.assign(programs.size(), {});
  for (int run = 0; run < runs; ++run) {
    for (std::size_t k = 0; k < programs.size(); ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(run)) % programs.size();
      // The hello worlds exit with 0, the quiz and the floor with 1 when their input ends before
      // the game.
      const int expected = programs[i].name.starts_with("C hello") ? 0 : 1;
      const std::int64_t start = nowNs();
      const int status = reapStatus(spawnWith({programs[i].path}, devNull, devNull));
      times[i].push_back(static_cast<double>(nowNs() - start) / 1e6);
      int report[2];
      openPipe(report);
      const pid_t pid = spawnWith({LAUNCHER, programs[i].path}, devNull, devNull, report[1]);
      close(report[1]);
      readProgramId(report[0]);
      const Finished finished = reapLaunched(pid, report[0]);
      memory[i].push_back(finished.peakKib);
      launcher.push_back(finished.launcherPeakKib);
      if (status != expected || finished.exitStatus != expected) {
        fail(programs[i].name + ": wrong exit status");
      }
    }
  }
  close(devNull);
}

// Whole games won at full speed: ten right answers and the exit line. Peak memory, in KiB.
std::vector<std::vector<double>> measureGames(const std::vector<Program>& builds, int games) {
  std::vector<std::vector<double>> memory(builds.size());
  for (int game = 0; game < games; ++game) {
    for (std::size_t k = 0; k < builds.size(); ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(game)) % builds.size();
      Child child = startPiped(builds[i].path);
      startGame(child);
      for (long number = 1; number <= 10; ++number) {
        writeAll(child.toChild, answerLine(readQuestion(child, number), true));
      }
      readUntil(child, promptEnd);
      writeAll(child.toChild, "\n");
      const Finished finished = finish(child);
      if (finished.exitStatus != 0) fail(builds[i].name + ": a won game did not exit with 0");
      memory[i].push_back(finished.peakKib);
    }
  }
  return memory;
}

// All programs play at once, one question each in turn: from the answer line written to the
// next question read in full, in µs. Two right answers and a wrong one keep the score from
// ever reaching the goal. Also returns each program's CPU time per measured question, in µs, and
// its peak memory over its long game.
void measureTurnaround(const std::vector<Program>& programs, const Rounds& rounds,
                       std::vector<std::vector<double>>& times, std::vector<double>& cpu,
                       std::vector<double>& memory) {
  std::vector<Child> children;
  std::vector<Question> pending;
  for (const Program& program : programs) {
    children.push_back(startPiped(program.path));
    startGame(children.back());
  }
  pending.reserve(children.size());
  for (Child& child : children) pending.push_back(readQuestion(child, 1));
  times.assign(programs.size(), {});
  std::vector<std::int64_t> cpuBefore(children.size());
  const long total = rounds.warmUp + rounds.questions;
  for (long number = 1; number <= total; ++number) {
    if (number == rounds.warmUp + 1) {
      for (std::size_t i = 0; i < children.size(); ++i) {
        cpuBefore[i] = processCpuNs(children[i].program);
      }
    }
    for (std::size_t k = 0; k < children.size(); ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(number)) % children.size();
      const std::string answer = answerLine(pending[i], number % 3 != 0);
      const std::int64_t start = nowNs();
      writeAll(children[i].toChild, answer);
      pending[i] = readQuestion(children[i], number + 1);
      const std::int64_t took = nowNs() - start;
      if (number > rounds.warmUp) times[i].push_back(static_cast<double>(took) / 1e3);
    }
  }
  cpu.clear();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto used = static_cast<double>(processCpuNs(children[i].program) - cpuBefore[i]);
    cpu.push_back(used / 1e3 / rounds.questions);
  }
  memory.clear();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Finished finished = finish(children[i]);
    if (finished.exitStatus != 1) fail(programs[i].name + ": wrong exit status at end of input");
    memory.push_back(finished.peakKib);
  }
}

// Every build waits at a question at the same time; the CPU each process uses meanwhile, in ms.
std::vector<std::vector<double>> measureWaiting(const std::vector<Program>& builds,
                                                const Rounds& rounds) {
  std::vector<Child> children;
  std::vector<Question> pending;
  for (const Program& build : builds) {
    children.push_back(startPiped(build.path));
    startGame(children.back());
    pending.push_back(readQuestion(children.back(), 1));
  }
  std::vector<std::vector<double>> used(builds.size());
  for (long number = 1; number <= rounds.waits; ++number) {
    // A question's last steps after it is written, the clock and the read that goes to sleep,
    // are not yet the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::int64_t> before;
    before.reserve(children.size());
    for (const Child& child : children) before.push_back(processCpuNs(child.program));
    std::this_thread::sleep_for(std::chrono::duration<double>(rounds.waitSeconds));
    for (std::size_t i = 0; i < children.size(); ++i) {
      used[i].push_back(static_cast<double>(processCpuNs(children[i].program) - before[i]) / 1e6);
      writeAll(children[i].toChild, answerLine(pending[i], false));
      pending[i] = readQuestion(children[i], number + 1);
    }
  }
  for (Child& child : children) finish(child);
  return used;
}

// One row of the table; its median divided by each baseline's median, where that is above 0.
void printRow(const std::string& measure, const std::string& program, const Figures& figures,
              const char* unit, const std::vector<double>& baselines, bool withP99) {
  std::printf("%-26s %-26s %10.3f", measure.c_str(), program.c_str(), figures.median);
  if (withP99) {
    std::printf(" %10.3f", figures.p99);
  } else {
    std::printf(" %10s", "");
  }
  std::printf(" %10.3f %10.3f  %-4s", figures.min, figures.max, unit);
  for (const double baseline : baselines) {
    if (baseline > 0) {
      std::printf(" %6.2fx", figures.median / baseline);
    } else {
      std::printf(" %7s", "");
    }
  }
  std::printf("\n");
}

void printHeading() {
  std::printf("\n%-26s %-26s %10s %10s %10s %10s  %-4s %7s %7s\n", "Measure", "Program", "median",
              "p99", "min", "max", "unit", "ratio 1", "ratio 2");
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

}  // namespace

int main(int argc, char** argv) {
  // quiz_bench [--quick] [--turnaround] [QUIZ...]: any other quiz executables named are measured
  // beside the three builds, to compare a change against them; --turnaround measures only the
  // turnaround and the CPU per question, for a quiz that starts slowly, such as one under Wine.
  Rounds rounds;
  bool onlyTurnaround = false;
  std::vector<Program> builds = {
      {"quiz, dynamic", QUIZ_DYNAMIC},
      {"quiz, static runtime", QUIZ_STATIC_RUNTIME},
      {"quiz, fully static", QUIZ_STATIC},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--quick") {
      rounds = {20, 2, 200, 20, 1, 0.2};
    } else if (argument == "--turnaround") {
      onlyTurnaround = true;
    } else {
      builds.push_back({argument.substr(argument.rfind('/') + 1), argument});
    }
  }
  std::string copies = (std::filesystem::temp_directory_path() / "quiz_bench.XXXXXX").string();
  if (mkdtemp(copies.data()) == nullptr) fail("mkdtemp");
  for (Program& build : builds) build.path = copyOf(build.path, copies);
  // The baselines come first in each list; the first two of each are the table's ratios.
  const std::vector<Program> startUpBaselines = {
      {"C hello world", copyOf(HELLO_C, copies)},
      {"floor, two threads", copyOf(FLOOR_RENDEZVOUS, copies)},
      {"C hello world, static", copyOf(HELLO_C_STATIC, copies)},
  };
  std::vector<Program> startUpPrograms = startUpBaselines;
  startUpPrograms.insert(startUpPrograms.end(), builds.begin(), builds.end());
  const std::vector<Program> turnaroundBaselines = {
      {"floor, one thread", copyOf(FLOOR, copies)},
      startUpBaselines[1],
  };
  std::vector<Program> turnaroundPrograms = turnaroundBaselines;
  turnaroundPrograms.insert(turnaroundPrograms.end(), builds.begin(), builds.end());

  if (onlyTurnaround) {
    std::printf(
        "Runs: %d turnarounds (after %d unmeasured); ratios are of medians to the first "
        "two rows of each measure.\n",
        rounds.questions, rounds.warmUp);
  } else {
    std::printf(
        "Runs: %d start-ups, %d games, %d turnarounds (after %d unmeasured), %d waits of "
        "%.1f s; ratios are of medians to the first two rows of each measure.\n",
        rounds.startUps, rounds.games, rounds.questions, rounds.warmUp, rounds.waits,
        rounds.waitSeconds);
  }
  std::printf("Load average before: %s\n", loadAverage().c_str());
  std::vector<std::vector<double>> startTimes;
  std::vector<std::vector<double>> startMemory;
  std::vector<double> launcherMemory;
  std::vector<std::vector<double>> gameMemory;
  if (!onlyTurnaround) {
    std::printf("\n%-53s %10s\n", "Executable", "bytes");
    for (const Program& program : startUpPrograms) {
      std::printf("%-53s %10ld\n", program.name.c_str(), fileSize(program.path));
    }
    measureStartUp(startUpPrograms, rounds.startUps, startTimes, startMemory, launcherMemory);
    gameMemory = measureGames(builds, rounds.games);
  }
  std::vector<std::vector<double>> turnaround;
  std::vector<double> questionCpu;
  std::vector<double> longGameMemory;
  measureTurnaround(turnaroundPrograms, rounds, turnaround, questionCpu, longGameMemory);
  std::vector<std::vector<double>> waiting;
  if (!onlyTurnaround) waiting = measureWaiting(builds, rounds);

  // Each row's ratios to the first two rows' medians, none to itself.
  const auto ratiosTo = [](const std::vector<Figures>& rows, std::size_t row) {
    std::vector<double> baselines;
    for (std::size_t base = 0; base < 2; ++base) {
      baselines.push_back(row == base ? 0 : rows[base].median);
    }
    return baselines;
  };
  const auto printMeasure = [&](const std::string& measure, const std::vector<Program>& programs,
                                const std::vector<Figures>& rows, const char* unit, bool withP99) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      printRow(measure, programs[i].name, rows[i], unit, ratiosTo(rows, i), withP99);
    }
  };
  const auto figuresOfEach = [](const std::vector<std::vector<double>>& values) {
    std::vector<Figures> rows;
    rows.reserve(values.size());
    for (const std::vector<double>& set : values) rows.push_back(figuresOf(set));
    return rows;
  };

  printHeading();
  if (!onlyTurnaround) {
    printMeasure("start-up", startUpPrograms, figuresOfEach(startTimes), "ms", false);
    printMeasure("peak memory, start-up", startUpPrograms, figuresOfEach(startMemory), "KiB",
                 false);
    printRow("peak memory, start-up", "(the launcher's own)", figuresOf(launcherMemory), "KiB", {},
             false);
    for (std::size_t i = 0; i < builds.size(); ++i) {
      printRow("peak memory, won game", builds[i].name, figuresOf(gameMemory[i]), "KiB", {}, false);
    }
  }
  for (std::size_t i = 0; i < turnaroundPrograms.size(); ++i) {
    printRow("peak memory, long game", turnaroundPrograms[i].name, figuresOf({longGameMemory[i]}),
             "KiB", {}, false);
  }
  printMeasure("turnaround", turnaroundPrograms, figuresOfEach(turnaround), "µs", true);
  std::vector<Figures> cpuRows;
  cpuRows.reserve(questionCpu.size());
  for (const double used : questionCpu) cpuRows.push_back(figuresOf({used}));
  printMeasure("CPU per question", turnaroundPrograms, cpuRows, "µs", false);
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    printRow("CPU while waiting", builds[i].name, figuresOf(waiting[i]), "ms", {}, false);
  }
  std::printf("\nLoad average after: %s\n", loadAverage().c_str());
  std::filesystem::remove_all(copies);
  return 0;
}
