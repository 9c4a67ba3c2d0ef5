// Starting the quiz behind pipes, a pseudo-terminal or a Windows console under Wine, and reading
// and typing with time limits.
#include "player.h"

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
#include <optional>
#include <regex>
#include <thread>
#include <utility>

#include "child_of_test.h"

namespace {

using Clock = std::chrono::steady_clock;

// Output as a failure message shows it: in quotes, line ends and other control bytes spelled out.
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

std::string_view unread(const Player& p) { return std::string_view(p.seen).substr(p.taken); }

bool underWine(Via via) {
  return via == Via::winePipes || via == Via::winePipesThenCat || via == Via::wineConsole;
}

// Whether the player types at a terminal, the quiz's own or the one Wine's console is drawn on.
bool atTerminal(Via via) { return via == Via::terminal || via == Via::wineConsole; }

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

// A copy of the quiz that any user may run, for the unprivileged user, who may not reach the
// build at all (a clone in a private folder). It lies in a new folder in /tmp, not $TMPDIR,
// which may be private too; made once in a test program and removed at its end. Empty when it
// could not be made.
const std::string& quizForAnyone() {
  struct Copy {
    std::string folder;
    std::string path;
    Copy() {
      std::string name = "/tmp/timesquiz-XXXXXX";
      if (mkdtemp(name.data()) == nullptr) return;
      folder = name;
      const std::string copied = folder + "/timesquiz";
      std::error_code failed;
      std::filesystem::copy_file(QUIZ_PATH, copied, failed);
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
  static const Copy copy;
  return copy.path;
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

void startThroughPipes(Player& p, const std::vector<std::string>& command, const Limits& limits,
                       Output output) {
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
  if (output == Output::full) {
    // The size is rounded up to a page, the least a pipe holds. The flag belongs to the pipe's
    // open file, which the quiz shares.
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

// Whether the quiz's side of the terminal has no room left for a write. The room shows only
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
// line feed. Only the output's line feeds are left as they are, so that the quiz's bytes reach
// the test unchanged. For Wine's console, whose host takes the terminal over and draws on it, a
// window of 25 rows of 80 columns, an xterm, and no suspend character: Ctrl+Z would stop Wine
// rather than reach the console as the key it is on Windows.
void startAtTerminal(Player& p, const std::vector<std::string>& command, Output output) {
  const bool console = p.via == Via::wineConsole;
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!console || !std::string_view(*variable).starts_with("TERM=")) {
      variables.emplace_back(*variable);
    }
  }
  if (console) variables.emplace_back("TERM=xterm");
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
  if (!console) modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  modes.c_lflag |= ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | IEXTEN;
  modes.c_cc[VINTR] = 0x03;
  modes.c_cc[VEOF] = 0x04;
  modes.c_cc[VSTOP] = 0x13;
  modes.c_cc[VSTART] = 0x11;
  if (console) {
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    winsize window{};
    window.ws_row = 25;
    window.ws_col = 80;
    ioctl(slave, TIOCSWINSZ, &window);
  }
  if (output != Output::waits) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // The quiz's standard input, output and error are this one open file, so its input is
    // non-blocking too.
    setNonBlocking(slave);
  }
  if (tcsetattr(slave, TCSANOW, &modes) != 0) std::abort();
  const std::string filler(output == Output::cramped ? crampedFiller : 0, '.');
  // Reads end of file once the quiz has started, or could not.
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
  // With the last slave descriptor gone when the quiz ends, reading the master ends too.
  close(slave);
  close(started[1]);
  char none = 0;
  while (read(started[0], &none, 1) < 0 && errno == EINTR) {
  }
  close(started[0]);
  p.input = master;
  p.output = master;
  setNonBlocking(master);
  // Reading now would make room before the quiz's first write: wait until it has met the full
  // terminal. Should its first texts have fitted after all, the test goes on after a while.
  const auto deadline = Clock::now() + p.patience / 5;
  while (output == Output::cramped && !terminalHasNoRoom(master) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void reap(Player& p, int options) {
  if (p.reaped || p.pid <= 0) return;
  int status = 0;
  if (wait4(p.pid, &status, options, &p.usage) != p.pid) return;
  p.reaped = true;
  p.ending.exited = WIFEXITED(status);
  p.ending.code = p.ending.exited ? WEXITSTATUS(status) : -1;
  p.ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Kills the quiz with whatever it started, and reaps it. It leads a process group of its own
// (at a terminal a session, where Wine's console host goes with it); Wine's server leaves the
// group as it starts.
void end(Player& p) {
  if (p.reaped || p.pid <= 0) return;
  kill(-p.pid, SIGKILL);
  reap(p, 0);
}

// What Wine is doing in the prefix, as tests/wine.sh tells it: whether its server is up, and
// its processes with the processor time each has used.
std::string wineStatus() {
  const std::string command = "'" + std::string(WINE_SCRIPT) + "' status 2>&1";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return "What Wine was doing could not be read.";
  std::string text;
  std::array<char, 4096> buffer{};
  for (std::size_t got = 0; (got = fread(buffer.data(), 1, buffer.size(), out)) > 0;) {
    text.append(buffer.data(), got);
  }
  pclose(out);
  return text;
}

// Stops a quiz that went off script or kept the test waiting; under Wine, says first what Wine
// was doing.
void giveUp(Player& p, const std::string& why) {
  reportFailure(why + "\nThe quiz had printed, past what was read: " + printable(unread(p)) +
                "\nand on standard error: " + printable(p.errorText) +
                (underWine(p.via) ? "\n" + wineStatus() : ""));
  p.stuck = true;
  end(p);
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

// Takes whatever the quiz's output has; false once it has ended. At a Windows console the screen
// is drawn again from every byte so far, since a control sequence or a character may come in
// pieces.
bool takeOutput(Player& p) {
  if (p.via != Via::wineConsole) return drain(p.output, p.seen);
  const bool open = drain(p.output, p.raw);
  p.seen = screenText(p.raw);
  return open;
}

// Waits up to timeout for any output, and takes what there is.
void pump(Player& p, std::chrono::milliseconds timeout) {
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

// Waits until done() holds; a failure if patience runs out or the stream that done() looks at
// ends first: the output, or with errors standard error.
template <typename Done>
bool awaitOutput(Player& p, Done done, const std::string& what, bool errors = false) {
  const auto deadline = Clock::now() + p.patience;
  while (!done()) {
    if (p.stuck) return false;
    if (errors ? p.errorsEnded : p.outputEnded) {
      giveUp(p, std::string(errors ? "Standard error" : "The quiz's output") + " ended before " +
                    what + ".");
      return false;
    }
    // Rounded up, so that the wait never gives up before its patience has run out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      giveUp(p, "No " + what + " within " + std::to_string(p.patience.count()) + " ms.");
      return false;
    }
    pump(p, left);
  }
  return !p.stuck;
}

// How far text is a question "\nN. X x Y = ": complete, a prefix of one, or not one.
enum class Shape { complete, partial, wrong };

Shape parseQuestion(std::string_view text, Question& q) {
  std::size_t at = 0;
  Shape shape = Shape::complete;
  const auto literal = [&](std::string_view part) {
    const std::string_view here = text.substr(at, part.size());
    at += here.size();
    if (part.substr(0, here.size()) != here) {
      shape = Shape::wrong;
    } else if (here.size() < part.size()) {
      shape = Shape::partial;
    }
    return shape == Shape::complete;
  };
  const auto number = [&](std::int64_t& value) {
    const std::size_t first = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - first < 18) {
      value = value * 10 + (text[at++] - '0');
    }
    if (at == text.size()) {
      shape = Shape::partial;
    } else if (at == first) {
      shape = Shape::wrong;
    }
    return shape == Shape::complete;
  };
  std::string_view format = questionFormat;
  while (!format.empty() && shape == Shape::complete) {
    const std::size_t open = std::min(format.find('{'), format.size());
    if (open > 0) {
      literal(format.substr(0, open));
      format.remove_prefix(open);
      continue;
    }
    const std::size_t close = format.find('}');
    const std::string_view name = format.substr(1, close - 1);
    number(name == "number" ? q.number : name == "x" ? q.x : q.y);
    format.remove_prefix(close + 1);
  }
  if (shape == Shape::complete) q.text = std::string(text.substr(0, at));
  return shape;
}

// After a run under Wine has ended: takes what its pipes or terminal still hold, until nothing
// comes for a moment. Wine's server may keep them open after the quiz is gone, so their end is
// not waited for.
void settle(Player& p) {
  constexpr std::chrono::milliseconds quiet{100};
  for (;;) {
    const std::size_t before = p.seen.size() + p.raw.size() + p.errorText.size();
    pump(p, quiet);
    if (p.seen.size() + p.raw.size() + p.errorText.size() == before) return;
  }
}

// The quiz alone, or behind the shell of pipesThenCat, at how's place.
std::vector<std::string> gameCommand(Via how, const Limits& limits) {
  const std::string quiz = limits.noThreads ? quizForAnyone() : QUIZ_PATH;
  const std::string thenCat = R"("$@"; echo "exit $?"; cat)";
  switch (how) {
    case Via::pipes:
    case Via::terminal:
      return {quiz};
    case Via::pipesThenCat:
      return {"/bin/sh", "-c", thenCat, "sh", quiz};
    case Via::winePipes:
    case Via::wineConsole:
      return wineCommand({"wine", QUIZ_EXE});
    case Via::winePipesThenCat:
      return {"/bin/sh", "-c", thenCat, "sh", WINE_SCRIPT, "wine", QUIZ_EXE};
  }
  return {};
}

void start(Player& p, const std::vector<std::string>& command, const Limits& limits,
           Output output) {
  // A quiz that has ended must fail a test that types to it, not kill the test program.
  signal(SIGPIPE, SIG_IGN);
  if (atTerminal(p.via)) {
    startAtTerminal(p, command, output);
  } else {
    startThroughPipes(p, command, limits, output);
  }
}

}  // namespace

Player::Player(Via how, const Limits& limits, Output output)
    : via(how), patience(underWine(how) ? basePatience * wineSlowness : basePatience) {
  start(*this, gameCommand(how, limits), limits, output);
}

Player::Player(Via how, const std::vector<std::string>& command)
    : via(how), patience(underWine(how) ? basePatience * wineSlowness : basePatience) {
  start(*this, command, {}, Output::waits);
}

Player::~Player() {
  end(*this);
  // At a terminal, input and output are the one master.
  for (const int fd : {input, output == input ? -1 : output, errors}) {
    if (fd >= 0) close(fd);
  }
}

int fillOutput(Player& p, std::string_view line) {
  const auto full = [&] {
    if (p.via == Via::terminal) return terminalHasNoRoom(p.output);
    // A pipe takes a short text whole or not at all: full once no question or verdict fits.
    constexpr int longestText = 64;
    int held = 0;
    ioctl(p.output, FIONREAD, &held);
    return held > fcntl(p.output, F_GETPIPE_SZ) - longestText;
  };
  // A few lines at a time, so that little is typed ahead of the quiz: a terminal holds only
  // some 4 KiB of typed lines.
  constexpr int linesAtATime = 20;
  std::string lines;
  for (int i = 0; i < linesAtATime; ++i) lines += line;
  int typed = 0;
  const auto deadline = Clock::now() + p.patience;
  while (!full() && !p.stuck) {
    if (Clock::now() > deadline) {
      giveUp(p, "The quiz's output did not fill within " + std::to_string(p.patience.count()) +
                    " ms.");
      break;
    }
    type(p, lines);
    typed += linesAtATime;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A moment more for the quiz to meet the full output.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return typed;
}

// Wine's console host takes the terminal over from its line discipline, which echoes and edits
// lines of its own until then; false when it never does.
bool awaitConsole(Player& p) {
  const auto deadline = Clock::now() + p.patience;
  while (!p.consoleTaken && !p.stuck) {
    termios modes{};
    tcgetattr(p.input, &modes);
    p.consoleTaken = (modes.c_lflag & ECHO) == 0;
    if (p.consoleTaken) break;
    if (Clock::now() > deadline) {
      giveUp(p, "Wine's console never took the terminal.");
      return false;
    }
    pump(p, std::chrono::milliseconds(10));
  }
  return !p.stuck;
}

void type(Player& p, std::string_view text) {
  if (p.via == Via::wineConsole && !awaitConsole(p)) return;
  auto lastProgress = Clock::now();
  while (!text.empty() && !p.stuck) {
    const ssize_t written = write(p.input, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
      lastProgress = Clock::now();
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) {
      giveUp(p, "Typing failed: the quiz no longer reads its input.");
      return;
    }
    if (Clock::now() - lastProgress > p.patience) {
      giveUp(p, "The quiz read none of the typed text for " + std::to_string(p.patience.count()) +
                    " ms.");
      return;
    }
    // Keep taking the output meanwhile, so that the quiz never waits on the test.
    std::array<pollfd, 2> fds{{{p.input, POLLOUT, 0}, {p.output, POLLIN, 0}}};
    poll(fds.data(), p.outputEnded || p.output == p.input ? 1 : 2, 100);
    if (!p.outputEnded && !takeOutput(p)) p.outputEnded = true;
  }
}

void answer(Player& p, std::string_view line) {
  if (atTerminal(p.via)) {
    type(p, std::string(line) + "\r");
    expectNext(p, std::string(line) + "\n");
  } else {
    type(p, std::string(line) + "\n");
  }
}

bool expectNext(Player& p, std::string_view text) {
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

std::string readUntil(Player& p, std::string_view mark) {
  const auto found = [&] { return unread(p).find(mark) != std::string_view::npos; };
  if (!awaitOutput(p, found, printable(mark))) return {};
  const std::size_t end = unread(p).find(mark) + mark.size();
  std::string text(unread(p).substr(0, end));
  p.taken += end;
  return text;
}

Question readQuestion(Player& p) {
  Question q;
  Shape shape = Shape::partial;
  const auto decided = [&] { return (shape = parseQuestion(unread(p), q)) != Shape::partial; };
  if (!awaitOutput(p, decided, "question")) return {};
  if (shape == Shape::wrong) {
    giveUp(p, R"(Expected a question "\nN. X x Y = ".)");
    return {};
  }
  p.taken += q.text.size();
  const auto due = static_cast<std::int64_t>(p.questions.size()) + 1;
  if (q.number != due) {
    reportFailure("Expected question " + std::to_string(due) + ", but got " + printable(q.text));
  }
  if (q.x > 10 || q.y > 10) reportFailure("An operand above 10: " + printable(q.text));
  p.questions.push_back(q);
  for (const std::int64_t rare : {0, 1, 10}) {
    if (q.x != rare && q.y != rare) continue;
    std::int64_t times = 0;
    for (const Question& asked : p.questions) times += (asked.x == rare) + (asked.y == rare);
    if (times != 1) {
      reportFailure("The operand " + std::to_string(rare) + " came again, in " + printable(q.text));
    }
  }
  return q;
}

std::optional<Question> nextQuestion(Player& p) {
  bool summary = false;
  const auto decided = [&] {
    const std::string_view got = unread(p);
    if (got.starts_with(wonText)) return summary = true;
    Question q;
    return parseQuestion(got, q) != Shape::partial && !wonText.starts_with(got);
  };
  if (!awaitOutput(p, decided, "question or summary") || summary) return std::nullopt;
  const Question q = readQuestion(p);
  if (p.stuck) return std::nullopt;
  return q;
}

std::vector<std::string> readMatch(Player& p, const std::regex& pattern) {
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

bool expectVerdict(Player& p, const Question& q, std::int64_t value) {
  if (value != q.product()) {
    p.score += wrongPoints;
    ++p.wrongAnswers;
    return expectNext(p, wrongText(q));
  }
  if (!underWine(p.via)) {
    p.score += grades[0].points;
    return expectNext(p, fastWord);
  }
  // Up to the line end that the next text begins with.
  static const std::regex line("[^\n]*(?=\n)");
  const std::vector<std::string> verdict = readMatch(p, line);
  if (verdict.empty()) return false;
  for (const ExpectedGrade& grade : grades) {
    if (verdict[0] != grade.word) continue;
    p.score += grade.points;
    return true;
  }
  giveUp(p, "Expected a right answer's verdict to question " + std::to_string(q.number) +
                ", but got: " + printable(verdict[0]));
  return false;
}

void endInput(Player& p) {
  if (p.via == Via::terminal) {
    type(p, "\x04");
  } else if (p.via == Via::wineConsole) {
    type(p, "\x1A\r");
  } else if (p.input >= 0) {
    close(p.input);
    p.input = -1;
  }
}

void closeOutput(Player& p) {
  if (!atTerminal(p.via) && p.output >= 0) {
    close(p.output);
    p.output = -1;
    p.outputEnded = true;
  }
}

// Through pipes under Wine, SIGINT reaches the console control handler, as Ctrl+C does in a
// console.
void interrupt(Player& p) {
  if (atTerminal(p.via)) {
    type(p, "\x03");
  } else if (!p.stuck) {
    kill(p.pid, SIGINT);
  }
}

bool printsAnything(Player& p) {
  const auto enough = [&] { return !unread(p).empty() || p.outputEnded; };
  const auto deadline = Clock::now() + p.patience;
  while (!enough() && !p.stuck) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      giveUp(p, "The quiz printed nothing within " + std::to_string(p.patience.count()) + " ms.");
      return false;
    }
    pump(p, left);
  }
  return !unread(p).empty();
}

std::string firstErrorLine(Player& p) {
  const auto whole = [&] { return p.errorText.find('\n') != std::string::npos; };
  if (!awaitOutput(p, whole, "whole line", true)) return {};
  return p.errorText.substr(0, p.errorText.find('\n'));
}

std::string readRest(Player& p) {
  const auto deadline = Clock::now() + p.patience;
  while (!p.outputEnded && !p.stuck) {
    if (underWine(p.via)) {
      reap(p, WNOHANG);
      if (p.reaped) {
        settle(p);
        break;
      }
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      giveUp(p,
             "The quiz's output did not end within " + std::to_string(p.patience.count()) + " ms.");
      return {};
    }
    pump(p, underWine(p.via) ? std::min(left, std::chrono::milliseconds(10)) : left);
  }
  std::string rest(unread(p));
  p.taken = p.seen.size();
  return rest;
}

Ending waitExit(Player& p) {
  const auto deadline = Clock::now() + p.patience;
  for (;;) {
    if (p.stuck) return p.ending;
    reap(p, WNOHANG);
    if (p.reaped) break;
    if (Clock::now() > deadline) {
      giveUp(p, "The quiz did not end within " + std::to_string(p.patience.count()) + " ms.");
      return p.ending;
    }
    // Taking its output meanwhile also paces the loop.
    pump(p, std::chrono::milliseconds(2));
  }
  if (underWine(p.via)) {
    settle(p);
    return p.ending;
  }
  while (!p.errorsEnded && Clock::now() < deadline) pump(p, std::chrono::milliseconds(100));
  return p.ending;
}

int threadCount(const Player& p) {
  std::ifstream status("/proc/" + std::to_string(p.pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

std::string whyThreadsCannotBeRefused() {
  const Unprivileged who = unprivileged();
  if (geteuid() == 0 && !who.change) return "there is no user \"nobody\" to run the quiz as";
  const std::string& quiz = quizForAnyone();
  if (quiz.empty()) return "the quiz could not be copied into a new folder in /tmp";
  const pid_t probe = fork();
  if (probe == 0) {
    if (!refuseThreads(who)) _exit(1);
    if (access(quiz.c_str(), X_OK) != 0) _exit(2);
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
      return "the unprivileged user may not run " + quiz;
    default:
      return "the system starts threads beyond the process limit";
  }
}

void expectExit(Player& p, int code) {
  const Ending ending = waitExit(p);
  if (p.stuck) return;
  if (!ending.exited) {
    reportFailure("The quiz was ended by signal " + std::to_string(ending.signal) +
                  ", where it was to exit with " + std::to_string(code) + ".");
  } else if (ending.code != code) {
    reportFailure("The quiz exited with " + std::to_string(ending.code) + ", not " +
                  std::to_string(code) + ".");
  }
  if (!p.errorText.empty()) {
    reportFailure("The quiz wrote to standard error: " + printable(p.errorText));
  }
}

void expectEndOfInput(Player& p, std::string_view typed, std::string_view shown, int code) {
  const Question q = p.questions.empty() ? Question{} : p.questions.back();
  type(p, typed);
  endInput(p);
  std::string expected;
  for (const char c : shown) {
    expected += c == '=' ? verdictFor(q, std::stoll(std::string(typed))) : std::string(1, c);
  }
  const std::string rest = readRest(p);
  if (!p.stuck && rest != expected) {
    reportFailure("At the end of the input, expected the quiz to show " + printable(expected) +
                  "\n                                   but it showed " + printable(rest));
  }
  expectExit(p, code);
}

std::vector<std::string> wineCommand(const std::vector<std::string>& program) {
  std::vector<std::string> command = {WINE_SCRIPT};
  command.insert(command.end(), program.begin(), program.end());
  return command;
}

std::string filled(std::string_view format,
                   const std::vector<std::pair<std::string_view, std::string>>& values) {
  std::string text(format);
  for (const auto& [name, value] : values) {
    std::string placeholder = "{";
    placeholder.append(name).push_back('}');
    for (std::size_t at = 0; (at = text.find(placeholder, at)) != std::string::npos;) {
      text.replace(at, placeholder.size(), value);
      at += value.size();
    }
  }
  return text;
}

std::string patternOf(std::string_view format,
                      const std::vector<std::pair<std::string_view, std::string>>& values) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  // A placeholder's braces are escaped with the rest of the text, and found so.
  std::string text = std::regex_replace(std::string(format), special, R"(\$&)");
  for (const auto& [name, pattern] : values) {
    std::string placeholder = "\\{";
    placeholder.append(name).append("\\}");
    const std::string group = "(" + pattern + ")";
    for (std::size_t at = 0; (at = text.find(placeholder, at)) != std::string::npos;) {
      text.replace(at, placeholder.size(), group);
      at += group.size();
    }
  }
  return text;
}

const std::regex& timesPattern() {
  const auto decimal = [](int decimals) { return R"(\d+\.\d{)" + std::to_string(decimals) + "}"; };
  static const std::regex pattern(patternOf(
      timesFormat, {{"total", decimal(totalDecimals)}, {"average", decimal(averageDecimals)}}));
  return pattern;
}

std::string wrongText(const Question& q) {
  return filled(wrongFormat, {{"x", std::to_string(q.x)},
                              {"y", std::to_string(q.y)},
                              {"product", std::to_string(q.product())}});
}

std::int64_t wrongButPossible(const Question& q) { return q.product() == 12 ? 24 : 12; }

std::string fill(std::string_view pattern, const Question& q) {
  std::string text;
  for (const char c : pattern) {
    if (c == '#') {
      text += std::to_string(q.product());
    } else if (c == '^') {
      text += "18446744073709551" + std::to_string(616 + q.product());
    } else if (c == '@') {
      text += std::to_string(wrongButPossible(q));
    } else {
      text += c;
    }
  }
  return text;
}

std::string verdictFor(const Question& q, std::int64_t value) {
  return value == q.product() ? std::string(fastWord) : wrongText(q);
}

void expectStart(Player& p) { expectNext(p, std::string(banner) + std::string(startPrompt)); }

void answerRight(Player& p, int count) {
  for (int i = 0; i < count && !p.stuck; ++i) {
    const Question q = readQuestion(p);
    answer(p, std::to_string(q.product()));
    expectVerdict(p, q, q.product());
  }
}

void quitAtQuestion(Player& p) {
  readQuestion(p);
  endInput(p);
  const std::string rest = readRest(p);
  if (!p.stuck && rest != "\n") {
    reportFailure("After the input ended at a question the quiz printed " + printable(rest) +
                  ", not only a line end.");
  }
  expectExit(p, 1);
}

bool answerToTheEnd(Player& p, const AnswerPlan& plan) {
  while (const std::optional<Question> q = nextQuestion(p)) {
    if (p.score >= pointsToWin) {
      giveUp(p, "The game went on after the goal.");
      return false;
    }
    const bool first = q->number <= 2;
    answer(p, fill(first ? plan.firstTwo : plan.rest, *q));
    if (!expectVerdict(p, *q, std::stoll(fill(first ? plan.firstTwoValue : "#", *q)))) {
      return false;
    }
  }
  if (p.stuck) return false;
  if (p.score < pointsToWin) {
    reportFailure("The game was won at " + std::to_string(p.score) + " points, short of the goal.");
  }
  return p.score >= pointsToWin;
}

void expectSummary(Player& p, std::int64_t asked, std::int64_t wrong) {
  std::string head = std::string(wonText) + filled(askedFormat, {{"asked", std::to_string(asked)}});
  if (wrong > 0) head += filled(wrongCountFormat, {{"wrong", std::to_string(wrong)}});
  if (!expectNext(p, head)) return;
  const std::string rest = readUntil(p, exitPrompt);
  if (p.stuck) return;
  const std::string times = rest.substr(0, rest.size() - exitPrompt.size());
  if (!std::regex_match(times, timesPattern())) {
    reportFailure("The summary's times are not as expected: " + printable(times));
  }
}

bool reach(Player& p, Stage stage) {
  expectStart(p);
  if (stage == Stage::start) return !p.stuck;
  answer(p, "");
  if (stage == Stage::question) {
    readQuestion(p);
    return !p.stuck;
  }
  answerToTheEnd(p);
  expectSummary(p, static_cast<std::int64_t>(p.questions.size()), p.wrongAnswers);
  return !p.stuck;
}
