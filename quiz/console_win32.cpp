// The console on Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <string>

#include "console.h"

namespace {

// The C runtime's streams are never used: they would turn "\n" into "\r\n" and stop at 0x1A.
HANDLE stdoutHandle() { return GetStdHandle(STD_OUTPUT_HANDLE); }
HANDLE stdinHandle() { return GetStdHandle(STD_INPUT_HANDLE); }

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// Runs on a thread of its own that the system starts, while the game may hold any lock, so it
// only ends the process, as _exit does in the POSIX handler. Closing the window, log-off and
// shut-down go on to the default handler.
BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) TerminateProcess(GetCurrentProcess(), 2);
  return FALSE;
}

// A console shows characters, not bytes: written as UTF-16 the text appears right whatever code
// page the console was left in, and the code page is not changed behind the player's back.
void writeConsole(HANDLE console, std::string_view text) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(console, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    rest.remove_prefix(written);
  }
}

// What the console input keeps between calls. The reader always takes a whole character, so
// no bytes stay here between reads of a line.
struct ConsoleInput {
  std::array<char, 8> bytes{};  // UTF-8 of the last units read: one character, or two when a
                                // surrogate comes unpaired
  int count = 0;                // how many of bytes there are
  int next = 0;                 // the first of them not yet handed to the game
  bool atLineStart = true;      // the last unit read ended a line
};

ConsoleInput consoleInput;

// One UTF-16 unit from the console, waiting for the player's line; -1 when the console fails.
int readConsoleUnit(HANDLE console) {
  for (;;) {
    wchar_t unit = 0;
    DWORD got = 0;
    SetLastError(ERROR_SUCCESS);
    const BOOL ok = ReadConsoleW(console, &unit, 1, &got, nullptr);
    if (ok && got == 1) return unit;
    // Ctrl+C aborts the read while the control handler is ending the process on another
    // thread; reading on, rather than reporting the end of input, keeps the exit status 2.
    if (GetLastError() == ERROR_OPERATION_ABORTED) continue;
    return -1;
  }
}

// The next byte typed at the console: its UTF-16 is read one character at a time and handed
// on as UTF-8. Ctrl+Z at the start of a line ends the input, as Ctrl+D does in a terminal.
int readConsoleByte(HANDLE console) {
  ConsoleInput& input = consoleInput;
  if (input.next < input.count) return static_cast<unsigned char>(input.bytes[input.next++]);
  std::array<wchar_t, 2> units{};
  const int first = readConsoleUnit(console);
  if (first < 0 || (first == 0x1A && input.atLineStart)) return -1;
  units[0] = static_cast<wchar_t>(first);
  int length = 1;
  if (first >= 0xD800 && first <= 0xDBFF) {
    const int second = readConsoleUnit(console);
    if (second < 0) return -1;
    units[1] = static_cast<wchar_t>(second);
    length = 2;
  }
  input.atLineStart = units[length - 1] == L'\n';
  // An unpaired surrogate comes out as U+FFFD, which the game takes as a character of a token.
  input.count = WideCharToMultiByte(CP_UTF8, 0, units.data(), length, input.bytes.data(),
                                    static_cast<int>(input.bytes.size()), nullptr, nullptr);
  input.next = 0;
  if (input.count <= 0) return -1;
  return static_cast<unsigned char>(input.bytes[input.next++]);
}

}  // namespace

void setUpConsole() { SetConsoleCtrlHandler(onControl, TRUE); }

void writeOut(std::string_view text) {
  const HANDLE out = stdoutHandle();
  if (isConsole(out)) {
    writeConsole(out, text);
    return;
  }
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

int readStdinByte() {
  const HANDLE in = stdinHandle();
  if (isConsole(in)) return readConsoleByte(in);
  // A pipe or a file gives its bytes untouched: a carriage return and 0x1A are the reading
  // rules' business. A broken pipe or a read of nothing is the end of the input.
  unsigned char byte = 0;
  DWORD got = 0;
  if (ReadFile(in, &byte, 1, &got, nullptr) && got == 1) return byte;
  return -1;
}
