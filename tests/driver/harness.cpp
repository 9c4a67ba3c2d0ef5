// Starting a program behind pipes or at a pseudo-terminal, and reading and typing with time
// limits.
#include "harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/personality.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "child_of_test.h"

namespace {

using Clock = std::chrono::steady_clock;

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The state a new program expects, whatever the test runner changed: SIGPIPE is ignored here,
// and an ignored signal would stay ignored across exec. Runs between fork and exec.
void resetSignals() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGPIPE, &byDefault, nullptr);
  sigaction(SIGXFSZ, &byDefault, nullptr);
  sigaction(SIGINT, &byDefault, nullptr);
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

// Who a process runs as when it must not start threads: root may start any number, so root
// hands over to an unprivileged user; anyone else stays who they are.
struct Unprivileged {
  bool change = false;  // the test runs as root
  uid_t uid = 0;
  gid_t gid = 0;
};

// Looked up before fork, where it is still safe to.
Unprivileged unprivileged() {
  Unprivileged who;
  if (geteuid() != 0) return who;
  passwd nobody{};
  passwd* found = nullptr;
  std::array<char, 4096> strings{};
  if (getpwnam_r("nobody", &nobody, strings.data(), strings.size(), &found) != 0 ||
      found == nullptr) {
    return who;
  }
  who.change = true;
  who.uid = nobody.pw_uid;
  who.gid = nobody.pw_gid;
  return who;
}

// The user may start no more processes or threads than they have: one is enough, as this
// process counts. The limit is set after the change of user, so that exec is not refused too.
bool refuseThreads(const Unprivileged& who) {
  if (who.change && (setgroups(0, nullptr) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0)) {
    return false;
  }
  const rlimit one{1, 1};
  return setrlimit(RLIMIT_NPROC, &one) == 0;
}

// A copy of program that any user may run, for the unprivileged user, who may not reach the
// build at all (a clone in a private folder). It lies in a new folder in /tmp, not $TMPDIR,
// which may be private too; made once in a test program and removed at its end. Empty when it
// could not be made.
const std::string& copyForAnyone(const std::string& program) {
  struct Copy {
    std::string folder;
    std::string path;
    explicit Copy(const std::string& program) {
      std::string name = "/tmp/driver-XXXXXX";
      if (mkdtemp(name.data()) == nullptr) return;
      folder = name;
      const std::string copied = folder + "/" + std::filesystem::path(program).filename().string();
      std::error_code failed;
      std::filesystem::copy_file(program, copied, failed);
      constexpr mode_t anyoneRuns = 0755;
      if (!failed && chmod(folder.c_str(), anyoneRuns) == 0 &&
          chmod(copied.c_str(), anyoneRuns) == 0) {
        path = copied;
      }
    }
    ~Copy() {
      if (folder.empty()) return;
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
  };
  static std::map<std::string, Copy> copies;
  return copies.try_emplace(program, program).first->second.path;
}

// Runs between fork and exec; false when a limit could not be set.
bool applyLimits(const Limits& limits, const Unprivileged& who) {
  if (limits.stackBytes != RLIM_INFINITY) {
    const rlimit stack{limits.stackBytes, limits.stackBytes};
    if (setrlimit(RLIMIT_STACK, &stack) != 0 || personality(ADDR_NO_RANDOMIZE) == -1) {
      return false;
    }
  }
  if (limits.fileBytes != RLIM_INFINITY) {
    const rlimit file{limits.fileBytes, limits.fileBytes};
    if (setrlimit(RLIMIT_FSIZE, &file) != 0) return false;
  }
  return !limits.noThreads || refuseThreads(who);
}

// This process's environment, with stackShift bytes more in one variable of its own, and with
// the leak checker off where it could not run.
std::vector<std::string> environmentFor(const Limits& limits) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    variables.emplace_back(*variable);
  }
#if defined(__SANITIZE_ADDRESS__)
  // The leak checker stops the process's threads from a thread of its own at exit, and would
  // fail for want of one. Put first, this setting is the one the sanitizer reads.
  if (limits.noThreads) variables.insert(variables.begin(), "ASAN_OPTIONS=detect_leaks=0");
#endif
  if (limits.stackShift > 0) {
    variables.push_back("QUIZ_TEST_SHIFT=" + std::string(limits.stackShift, 'x'));
  }
  return variables;
}

// The pointers that exec takes, to strings that outlive the call.
std::vector<const char*> pointersTo(const std::vector<std::string>& strings) {
  std::vector<const char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& text : strings) pointers.push_back(text.c_str());
  pointers.push_back(nullptr);
  return pointers;
}

void startThroughPipes(Process& p, const std::vector<std::string>& command) {
  const Limits& limits = p.setup.limits;
  const Unprivileged who = unprivileged();
  const std::vector<std::string> variables = environmentFor(limits);
  const std::vector<const char*> envp = pointersTo(variables);
  const std::vector<const char*> argv = pointersTo(command);
  std::array<int, 2> in{};
  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if (pipe2(in.data(), O_CLOEXEC) != 0 || pipe2(out.data(), O_CLOEXEC) != 0 ||
      pipe2(err.data(), O_CLOEXEC) != 0) {
    std::abort();
  }
  if (p.setup.output == Output::full) {
    // The size is rounded up to a page, the least a pipe holds. The flag belongs to the pipe's
    // open file, which the program shares.
    fcntl(out[1], F_SETPIPE_SZ, 1);
    setNonBlocking(out[1]);
  }
  const pid_t test = getpid();
  p.pid = fork();
  if (p.pid == 0) {
    // A process group of its own, so that whatever it starts is ended with it.
    setpgid(0, 0);
    dup2(in[0], STDIN_FILENO);
    dup2(limits.outputFile >= 0 ? limits.outputFile : out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    resetSignals();
    if (!applyLimits(limits, who)) _exit(126);
    endWithTest(test);
    execve(argv[0], const_cast<char* const*>(argv.data()), const_cast<char* const*>(envp.data()));
    _exit(127);
  }
  // Set on both sides of the fork, so that the group is there before either goes on.
  setpgid(p.pid, p.pid);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  p.input = in[1];
  p.output = out[0];
  p.errors = err[0];
  p.errorsEnded = false;
  for (const int fd : {p.input, p.output, p.errors}) setNonBlocking(fd);
  // Written to a file, the output never reaches the test.
  if (limits.outputFile >= 0) closeOutput(p);
}

// Whether the program's side of the terminal has no room left for a write. The room shows only
// there: asked through a descriptor of the test's own.
bool terminalHasNoRoom(int master) {
  std::array<char, 128> name{};
  if (ptsname_r(master, name.data(), name.size()) != 0) std::abort();
  const int slave = open(name.data(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  pollfd room{slave, POLLOUT, 0};
  const bool none = slave >= 0 && poll(&room, 1, 0) == 0;
  close(slave);
  return none;
}

// Runs between fork and exec, with standard output the non-blocking terminal: writes the filler
// in 256-byte pieces, which the terminal takes whole or not at all, then waits until the test's
// side has taken the share it takes unread. Nothing wakes a writer while the test reads
// nothing, so a full terminal is tried again after a pause instead of polled.
void fillBeforeStart(int master, std::string_view filler) {
  if (filler.empty()) return;
  constexpr useconds_t pause = 1000;
  constexpr std::size_t piece = 256;
  while (!filler.empty()) {
    const ssize_t written = write(STDOUT_FILENO, filler.data(), std::min(piece, filler.size()));
    if (written > 0) {
      filler.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
      usleep(pause);
    } else {
      _exit(126);
    }
  }
  // The share is taken a moment after the writes, all at once; room taken later would let the
  // first write through whole.
  int before = 0;
  int held = 0;
  while (held == 0 || held != before) {
    before = held;
    usleep(5 * pause);
    ioctl(master, FIONREAD, &held);
  }
}

// A terminal as a person has it: canonical lines with echo, Ctrl+C as the interrupt, Ctrl+D as
// end of input, Ctrl+S and Ctrl+Q to stop and restart output, Enter's carriage return read as a
// line feed. Only the output's line feeds are left as they are, so that the program's bytes reach
// the test unchanged. For a screen, whose program takes the terminal over and draws on it, a
// window of 25 rows of 80 columns, an xterm, and no suspend character: Ctrl+Z would stop the
// program rather than reach it as a key. With startsRaw, all of it then undone as cfmakeraw does,
// but for the output's line feeds.
void startAtTerminal(Process& p, const std::vector<std::string>& command) {
  const bool screen = p.setup.place == Place::screen;
  const Output output = p.setup.output;
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!screen || !std::string_view(*variable).starts_with("TERM=")) {
      variables.emplace_back(*variable);
    }
  }
  if (screen) variables.emplace_back("TERM=xterm");
  const std::vector<const char*> envp = pointersTo(variables);
  const std::vector<const char*> argv = pointersTo(command);
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::array<char, 128> name{};
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, name.data(), name.size()) != 0) {
    std::abort();
  }
  const int slave = open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios modes{};
  if (slave < 0 || tcgetattr(slave, &modes) != 0) std::abort();
  modes.c_iflag |= ICRNL | IXON;
  if (!screen) modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  modes.c_lflag |= ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | IEXTEN;
  modes.c_cc[VINTR] = 0x03;
  modes.c_cc[VEOF] = 0x04;
  modes.c_cc[VSTOP] = 0x13;
  modes.c_cc[VSTART] = 0x11;
  if (screen) {
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    winsize window{};
    window.ws_row = 25;
    window.ws_col = 80;
    ioctl(slave, TIOCSWINSZ, &window);
  }
  if (output != Output::waits) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // The program's standard input, output and error are this one open file, so its input is
    // non-blocking too.
    setNonBlocking(slave);
  }
  if (p.setup.startsRaw) cfmakeraw(&modes);
  if (tcsetattr(slave, TCSANOW, &modes) != 0 || tcgetattr(slave, &p.startModes) != 0) {
    std::abort();
  }
  const std::string filler(output == Output::cramped ? crampedFiller : 0, '.');
  // Reads end of file once the program has started, or could not.
  std::array<int, 2> started{};
  if (pipe2(started.data(), O_CLOEXEC) != 0) std::abort();
  const pid_t test = getpid();
  p.pid = fork();
  if (p.pid == 0) {
    endWithTest(test);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    resetSignals();
    fillBeforeStart(master, filler);
    execve(argv[0], const_cast<char* const*>(argv.data()), const_cast<char* const*>(envp.data()));
    _exit(127);
  }
  // With the last slave descriptor gone when the program ends, reading the master ends too.
  close(slave);
  close(started[1]);
  char none = 0;
  while (read(started[0], &none, 1) < 0 && errno == EINTR) {
  }
  close(started[0]);
  p.input = master;
  p.output = master;
  setNonBlocking(master);
  // Reading now would make room before the program's first write: wait until it has met the full
  // terminal. Should its first texts have fitted after all, the test goes on after a while.
  const auto deadline = Clock::now() + p.setup.patience / 5;
  while (output == Output::cramped && !terminalHasNoRoom(master) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void reap(Process& p, int options) {
  if (p.reaped || p.pid <= 0) return;
  int status = 0;
  if (wait4(p.pid, &status, options, &p.usage) != p.pid) return;
  p.reaped = true;
  p.ending.exited = WIFEXITED(status);
  p.ending.code = p.ending.exited ? WEXITSTATUS(status) : -1;
  p.ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Kills the program with whatever it started, and reaps it. It leads a process group of its own
// (at a terminal a session); a server it starts may leave the group as it starts.
void end(Process& p) {
  if (p.reaped || p.pid <= 0) return;
  kill(-p.pid, SIGKILL);
  reap(p, 0);
}

// What the setup's status command prints, standard error included.
std::string statusOf(const std::string& command) {
  FILE* out = popen((command + " 2>&1").c_str(), "r");
  if (out == nullptr) return "The status command could not be run.";
  std::string text;
  std::array<char, 4096> buffer{};
  for (std::size_t got = 0; (got = fread(buffer.data(), 1, buffer.size(), out)) > 0;) {
    text.append(buffer.data(), got);
  }
  pclose(out);
  return text;
}

// Reads into text whatever fd has; false once it has ended. A terminal's master reports the
// end with EIO when the slave side is closed.
bool drain(int fd, std::string& text) {
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got > 0) {
      text.append(buffer.data(), static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && errno == EAGAIN) {
      return true;
    } else {
      return false;
    }
  }
}

// Takes whatever the program's output has; false once it has ended. With textOf the text is
// made again from every byte so far, since what it reads may come in pieces.
bool takeOutput(Process& p) {
  if (p.setup.textOf == nullptr) return drain(p.output, p.seen);
  const bool open = drain(p.output, p.bytes);
  p.seen = p.setup.textOf(p.bytes);
  return open;
}

// Waits up to timeout for any output, and takes what there is.
void pump(Process& p, std::chrono::milliseconds timeout) {
  std::array<pollfd, 2> fds{};
  nfds_t count = 0;
  if (!p.outputEnded) fds[count++] = {p.output, POLLIN, 0};
  if (!p.errorsEnded) fds[count++] = {p.errors, POLLIN, 0};
  poll(fds.data(), count, static_cast<int>(timeout.count()));
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == p.output) {
      if (!takeOutput(p)) p.outputEnded = true;
    } else if (!drain(p.errors, p.errorText)) {
      p.errorsEnded = true;
    }
  }
}

// After a program whose output outlives it has ended: takes what its pipes or terminal still
// hold, until nothing comes for a moment, since their end is not waited for.
void settle(Process& p) {
  constexpr std::chrono::milliseconds quiet{100};
  for (;;) {
    const std::size_t before = p.seen.size() + p.bytes.size() + p.errorText.size();
    pump(p, quiet);
    if (p.seen.size() + p.bytes.size() + p.errorText.size() == before) return;
  }
}

// A program that draws a screen takes the terminal over from its line discipline, which echoes
// and edits lines of its own until then; false when it never does.
bool awaitTakeOver(Process& p) {
  const auto deadline = Clock::now() + p.setup.patience;
  while (!p.takenOver && !p.stuck) {
    termios modes{};
    tcgetattr(p.input, &modes);
    p.takenOver = (modes.c_lflag & ECHO) == 0;
    if (p.takenOver) break;
    if (Clock::now() > deadline) {
      giveUp(p, "The program never took the terminal over from its line discipline.");
      return false;
    }
    pump(p, std::chrono::milliseconds(10));
  }
  return !p.stuck;
}

}  // namespace

Process::Process(std::vector<std::string> command, Setup how) : setup(std::move(how)) {
  // A program that has ended must fail a test that types to it, not kill the test program.
  signal(SIGPIPE, SIG_IGN);
  if (setup.place != Place::pipes) {
    startAtTerminal(*this, command);
    return;
  }
  if (setup.limits.noThreads) command[0] = copyForAnyone(command[0]);
  startThroughPipes(*this, command);
}

Process::~Process() {
  end(*this);
  // At a terminal, input and output are the one master.
  for (const int fd : {input, output == input ? -1 : output, errors}) {
    if (fd >= 0) close(fd);
  }
}

std::string printable(std::string_view text) {
  std::string shown = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      constexpr std::string_view hex = "0123456789abcdef";
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  shown += '"';
  return shown;
}

std::string_view unread(const Process& p) { return std::string_view(p.seen).substr(p.taken); }

void giveUp(Process& p, const std::string& why) {
  const std::string& status = p.setup.statusCommand;
  reportFailure(why + "\nThe program had printed, past what was read: " + printable(unread(p)) +
                "\nand on standard error: " + printable(p.errorText) +
                (status.empty() ? "" : "\n" + statusOf(status)));
  p.stuck = true;
  end(p);
}

bool awaitOutput(Process& p, const std::function<bool()>& done, const std::string& what,
                 bool errors) {
  const auto deadline = Clock::now() + p.setup.patience;
  while (!done()) {
    if (p.stuck) return false;
    if (errors ? p.errorsEnded : p.outputEnded) {
      giveUp(p, std::string(errors ? "Standard error" : "The program's output") + " ended before " +
                    what + ".");
      return false;
    }
    // Rounded up, so that the wait never gives up before its patience has run out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      giveUp(p, "No " + what + " within " + std::to_string(p.setup.patience.count()) + " ms.");
      return false;
    }
    pump(p, left);
  }
  return !p.stuck;
}

int fillOutput(Process& p, std::string_view line) {
  const auto full = [&] {
    if (p.setup.place != Place::pipes) return terminalHasNoRoom(p.output);
    // A pipe takes a short text whole or not at all: full once no line of 64 bytes fits.
    constexpr int longestText = 64;
    int held = 0;
    ioctl(p.output, FIONREAD, &held);
    return held > fcntl(p.output, F_GETPIPE_SZ) - longestText;
  };
  // A few lines at a time, so that little is typed ahead of the program: a terminal holds only
  // some 4 KiB of typed lines.
  constexpr int linesAtATime = 20;
  std::string lines;
  for (int i = 0; i < linesAtATime; ++i) lines += line;
  int typed = 0;
  const auto deadline = Clock::now() + p.setup.patience;
  while (!full() && !p.stuck) {
    if (Clock::now() > deadline) {
      giveUp(p, "The program's output did not fill within " +
                    std::to_string(p.setup.patience.count()) + " ms.");
      break;
    }
    type(p, lines);
    typed += linesAtATime;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A moment more for the program to meet the full output.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return typed;
}

void type(Process& p, std::string_view text) {
  if (p.setup.place == Place::screen && !awaitTakeOver(p)) return;
  auto lastProgress = Clock::now();
  while (!text.empty() && !p.stuck) {
    const ssize_t written = write(p.input, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
      lastProgress = Clock::now();
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) {
      giveUp(p, "Typing failed: the program no longer reads its input.");
      return;
    }
    if (Clock::now() - lastProgress > p.setup.patience) {
      giveUp(p, "The program read none of the typed text for " +
                    std::to_string(p.setup.patience.count()) + " ms.");
      return;
    }
    // Keep taking the output meanwhile, so that the program never waits on the test.
    std::array<pollfd, 2> fds{{{p.input, POLLOUT, 0}, {p.output, POLLIN, 0}}};
    poll(fds.data(), p.outputEnded || p.output == p.input ? 1 : 2, 100);
    if (!p.outputEnded && !takeOutput(p)) p.outputEnded = true;
  }
}

void typeLine(Process& p, std::string_view line) {
  if (p.setup.place != Place::pipes) {
    type(p, std::string(line) + "\r");
    expectNext(p, std::string(line) + "\n");
  } else {
    type(p, std::string(line) + "\n");
  }
}

bool expectNext(Process& p, std::string_view text) {
  const auto enough = [&] {
    const std::string_view got = unread(p);
    return got.size() >= text.size() || got != text.substr(0, got.size());
  };
  if (!awaitOutput(p, enough, printable(text))) return false;
  const std::string_view got = unread(p).substr(0, text.size());
  if (got != text) {
    giveUp(p, "Expected next: " + printable(text) + "\n     but got: " + printable(got));
    return false;
  }
  p.taken += text.size();
  return true;
}

std::string readUntil(Process& p, std::string_view mark) {
  const auto found = [&] { return unread(p).find(mark) != std::string_view::npos; };
  if (!awaitOutput(p, found, printable(mark))) return {};
  const std::size_t end = unread(p).find(mark) + mark.size();
  std::string text(unread(p).substr(0, end));
  p.taken += end;
  return text;
}

std::vector<std::string> readMatch(Process& p, const std::regex& pattern) {
  std::smatch match;
  const auto found = [&] {
    return std::regex_search(p.seen.cbegin() + static_cast<std::ptrdiff_t>(p.taken), p.seen.cend(),
                             match, pattern, std::regex_constants::match_continuous);
  };
  if (!awaitOutput(p, found, "text that matches the test's pattern")) return {};
  std::vector<std::string> groups(match.begin(), match.end());
  p.taken += groups[0].size();
  return groups;
}

void endInput(Process& p) {
  if (p.setup.place != Place::pipes) {
    type(p, p.setup.endKeys);
  } else if (p.input >= 0) {
    close(p.input);
    p.input = -1;
  }
}

void closeOutput(Process& p) {
  if (p.setup.place == Place::pipes && p.output >= 0) {
    close(p.output);
    p.output = -1;
    p.outputEnded = true;
  }
}

void interrupt(Process& p) {
  if (p.setup.place != Place::pipes) {
    type(p, "\x03");
  } else if (!p.stuck) {
    kill(p.pid, SIGINT);
  }
}

bool printsAnything(Process& p) {
  const auto enough = [&] { return !unread(p).empty() || p.outputEnded; };
  const auto deadline = Clock::now() + p.setup.patience;
  while (!enough() && !p.stuck) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      giveUp(p, "The program printed nothing within " + std::to_string(p.setup.patience.count()) +
                    " ms.");
      return false;
    }
    pump(p, left);
  }
  return !unread(p).empty();
}

std::string firstErrorLine(Process& p) {
  const auto whole = [&] { return p.errorText.find('\n') != std::string::npos; };
  if (!awaitOutput(p, whole, "whole line", true)) return {};
  return p.errorText.substr(0, p.errorText.find('\n'));
}

std::string readRest(Process& p) {
  const auto deadline = Clock::now() + p.setup.patience;
  while (!p.outputEnded && !p.stuck) {
    if (p.setup.outputOutlivesIt) {
      reap(p, WNOHANG);
      if (p.reaped) {
        settle(p);
        break;
      }
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      giveUp(p, "The program's output did not end within " +
                    std::to_string(p.setup.patience.count()) + " ms.");
      return {};
    }
    pump(p, p.setup.outputOutlivesIt ? std::min(left, std::chrono::milliseconds(10)) : left);
  }
  std::string rest(unread(p));
  p.taken = p.seen.size();
  return rest;
}

Ending waitExit(Process& p) {
  const auto deadline = Clock::now() + p.setup.patience;
  for (;;) {
    if (p.stuck) return p.ending;
    reap(p, WNOHANG);
    if (p.reaped) break;
    if (Clock::now() > deadline) {
      giveUp(p,
             "The program did not end within " + std::to_string(p.setup.patience.count()) + " ms.");
      return p.ending;
    }
    // Taking its output meanwhile also paces the loop.
    pump(p, std::chrono::milliseconds(2));
  }
  if (p.setup.outputOutlivesIt) {
    settle(p);
    return p.ending;
  }
  while (!p.errorsEnded && Clock::now() < deadline) pump(p, std::chrono::milliseconds(100));
  return p.ending;
}

void expectExit(Process& p, int code) {
  const Ending ending = waitExit(p);
  if (p.stuck) return;
  if (!ending.exited) {
    reportFailure("The program was ended by signal " + std::to_string(ending.signal) +
                  ", where it was to exit with " + std::to_string(code) + ".");
  } else if (ending.code != code) {
    reportFailure("The program exited with " + std::to_string(ending.code) + ", not " +
                  std::to_string(code) + ".");
  }
  if (!p.errorText.empty()) {
    reportFailure("The program wrote to standard error: " + printable(p.errorText));
  }
}

termios terminalModes(const Process& p) {
  termios modes{};
  // The master answers for the terminal's one set of modes, even once the program has ended.
  if (tcgetattr(p.input, &modes) != 0) reportFailure("The terminal's modes cannot be read.");
  return modes;
}

int threadCount(const Process& p) {
  std::ifstream status("/proc/" + std::to_string(p.pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

std::string whyThreadsCannotBeRefused(const std::string& program) {
  const Unprivileged who = unprivileged();
  if (geteuid() == 0 && !who.change) return "there is no user \"nobody\" to run the program as";
  const std::string& copy = copyForAnyone(program);
  if (copy.empty()) return "the program could not be copied into a new folder in /tmp";
  const pid_t probe = fork();
  if (probe == 0) {
    if (!refuseThreads(who)) _exit(1);
    if (access(copy.c_str(), X_OK) != 0) _exit(2);
    pthread_t thread{};
    if (pthread_create(
            &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) == 0) {
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  if (probe < 0 || waitpid(probe, &status, 0) != probe || !WIFEXITED(status)) {
    return "the probe for refusing threads could not run";
  }
  switch (WEXITSTATUS(status)) {
    case 0:
      return {};
    case 1:
      return "this process may not change its user or lower its process limit";
    case 2:
      return "the unprivileged user may not run " + copy;
    default:
      return "the system starts threads beyond the process limit";
  }
}

std::string filled(std::string_view text, const Values& values) {
  std::string result(text);
  for (const auto& [name, value] : values) {
    std::string placeholder = "{";
    placeholder.append(name).push_back('}');
    for (std::size_t at = 0; (at = result.find(placeholder, at)) != std::string::npos;) {
      result.replace(at, placeholder.size(), value);
      at += value.size();
    }
  }
  return result;
}

std::string patternOf(std::string_view text, const Values& values) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  // A placeholder's braces are escaped with the rest of the text, and found so.
  std::string pattern = std::regex_replace(std::string(text), special, R"(\$&)");
  for (const auto& [name, valuePattern] : values) {
    std::string placeholder = "\\{";
    placeholder.append(name).append("\\}");
    const std::string group = "(" + valuePattern + ")";
    for (std::size_t at = 0; (at = pattern.find(placeholder, at)) != std::string::npos;) {
      pattern.replace(at, placeholder.size(), group);
      at += group.size();
    }
  }
  return pattern;
}
