// The console on POSIX systems.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include "console.h"

namespace {

// The terminal's modes as the game found them, given back when the process ends once the game
// has begun to set its own; the flag is raised before that, so that the interrupt's handler
// never misses a change.
termios foundModes{};
volatile sig_atomic_t modesChanged = 0;

void giveBackModes() {
  if (modesChanged != 0) tcsetattr(STDIN_FILENO, TCSANOW, &foundModes);
}

// Only async-signal-safe work may happen here: tcsetattr and _exit are all the interrupt needs.
void onInterrupt(int /*signal*/) {
  giveBackModes();
  _exit(2);
}

// A previous program may have left the terminal raw, reading keys one by one: nothing typed
// would show, Enter would hand over a carriage return that ends no line, Ctrl+C would not end the
// game, and each line would start where the last one ended. A terminal that reads lines is left
// as it is, without echo too: that is the player's choice (or a test's, which reads the game's
// bytes alone). Only what the game needs is set: output processing comes back with the player's
// own choices in it, and the other modes are the player's, and stay.
void takeLineMode() {
  if (tcgetattr(STDIN_FILENO, &foundModes) != 0 || (foundModes.c_lflag & ICANON) != 0) return;
  termios lines = foundModes;
  lines.c_lflag |= ICANON | ECHO | ISIG;
  lines.c_iflag |= ICRNL;
  lines.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);
  lines.c_oflag |= OPOST;
  if (lines.c_cc[VINTR] == _POSIX_VDISABLE) lines.c_cc[VINTR] = 0x03;
  if (lines.c_cc[VEOF] == _POSIX_VDISABLE) lines.c_cc[VEOF] = 0x04;
  modesChanged = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &lines) != 0) {
    modesChanged = 0;
    return;
  }
  std::atexit(giveBackModes);
}

// Waits until fd is ready, for a descriptor that someone else left non-blocking.
void awaitReady(int fd, short events) {
  pollfd ready{fd, events, 0};
  poll(&ready, 1, -1);
}

}  // namespace

void setUpConsole() {
  struct sigaction interrupt {};
  interrupt.sa_handler = onInterrupt;
  sigemptyset(&interrupt.sa_mask);
  sigaction(SIGINT, &interrupt, nullptr);
  // Only now may Ctrl+C reach the game, with its handler there to give the modes back.
  takeLineMode();

  // A closed output and a file grown to its size limit then fail the write, which the game
  // passes over, rather than ending the process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void writeStdout(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      awaitReady(STDOUT_FILENO, POLLOUT);
    } else {
      return;
    }
  }
}

void tellScore(std::int64_t /*score*/, std::int64_t /*goal*/) {}

int readStdinByte() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      awaitReady(STDIN_FILENO, POLLIN);
      continue;
    }
    return -1;
  }
}

std::int64_t wallClockNanoseconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}
