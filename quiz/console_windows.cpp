// The console on Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

#include "console.h"
#include "utf16.h"
#include "utf8.h"

namespace {

// The standard handles as the game found them at start-up, and whether each is a console. Which
// they are does not change while the game runs, and asking again at every read and write would
// cost a round trip to the system each time (under Wine, most of a question's turnaround). The
// C runtime's streams are never used: they would turn "\n" into "\r\n" and stop at 0x1A.
struct standardHandles {
  HANDLE in = INVALID_HANDLE_VALUE;   // standard input
  HANDLE out = INVALID_HANDLE_VALUE;  // standard output
  bool inIsConsole = false;           // read as UTF-16 characters, not as bytes
  bool outIsConsole = false;          // written as UTF-16 characters, not as bytes
};

standardHandles standard;

// The console input's mode as the game found it, given back when the process ends; set, before
// the control handler can run, only when standard input is a console.
DWORD foundInputMode = 0;
bool inputModeChanged = false;

void giveBackInputMode() {
  if (inputModeChanged) SetConsoleMode(standard.in, foundInputMode);
}

// A previous program may have left the console raw: Enter would then hand over a lone carriage
// return, so no line would ever end, and nothing typed would show. The other bits are the
// player's, and stay.
void takeLineInput() {
  const DWORD lines = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
  inputModeChanged = SetConsoleMode(standard.in, foundInputMode | lines) != 0;
  if (inputModeChanged) std::atexit(giveBackInputMode);
}

// Runs on a thread of its own that the system starts, while the game may hold any lock, so it
// only gives the console its mode back and ends the process, as _exit does in the POSIX handler.
// Closing the window, log-off and shut-down go on to the default handler.
BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    giveBackInputMode();
    TerminateProcess(GetCurrentProcess(), 2);
  }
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
// no bytes stay here between reads of a line. Only the unit after a lone high surrogate may: it
// shows that the surrogate is unpaired only once read, and the console cannot be peeked.
struct consoleInput {
  std::string bytes;        // UTF-8 of the last character read
  std::size_t next = 0;     // the first of bytes not yet handed to the game
  int pending = -1;         // the unit read after a lone high surrogate, which starts the next
                            // character; -1 when there is none
  bool atLineStart = true;  // the last unit read ended a line
};

consoleInput typed;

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
  consoleInput& input = typed;
  if (input.next < input.bytes.size()) return static_cast<unsigned char>(input.bytes[input.next++]);
  std::array<char16_t, 2> units{};
  int count = 0;
  if (input.pending >= 0) {
    units[count++] = static_cast<char16_t>(input.pending);
    input.pending = -1;
  } else {
    const int first = readConsoleUnit(console);
    if (first < 0) return -1;
    if (first == 0x1A && input.atLineStart) {
      // The rest of that line, up to its line end, is still in the console; left there, it
      // would be the next line that the shell reads and runs.
      for (int unit = first; unit >= 0 && unit != L'\n';) unit = readConsoleUnit(console);
      return -1;
    }
    units[count++] = static_cast<char16_t>(first);
  }
  decoded character = decodeUtf16(units.data(), count, false);
  if (character.length == 0) {
    const int second = readConsoleUnit(console);
    if (second >= 0) units[count++] = static_cast<char16_t>(second);
    character = decodeUtf16(units.data(), count, second < 0);
  }
  if (character.length < count) input.pending = units[1];
  input.atLineStart = character.codePoint == U'\n';
  input.bytes = encodeUtf8(character.codePoint);
  input.next = 1;
  return static_cast<unsigned char>(input.bytes[0]);
}

}  // namespace

void setUpConsole() {
  // A process started with start /b, or by a parent with CREATE_NEW_PROCESS_GROUP, inherits a
  // flag that makes it ignore Ctrl+C, and the control handler would never hear of it.
  SetConsoleCtrlHandler(nullptr, FALSE);
  standard.in = GetStdHandle(STD_INPUT_HANDLE);
  standard.out = GetStdHandle(STD_OUTPUT_HANDLE);
  standard.inIsConsole = GetConsoleMode(standard.in, &foundInputMode) != 0;
  DWORD outputMode = 0;
  standard.outIsConsole = GetConsoleMode(standard.out, &outputMode) != 0;
  if (standard.inIsConsole) takeLineInput();
  SetConsoleCtrlHandler(onControl, TRUE);
}

void writeStdout(std::string_view text) {
  if (standard.outIsConsole) {
    writeConsole(standard.out, text);
    return;
  }
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(standard.out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

void tellScore(std::int64_t /*score*/, std::int64_t /*goal*/) {}

int readStdinByte() {
  if (standard.inIsConsole) return readConsoleByte(standard.in);
  // A pipe or a file gives its bytes untouched: a carriage return and 0x1A are the reading
  // rules' business. A broken pipe or a read of nothing is the end of the input.
  unsigned char byte = 0;
  DWORD got = 0;
  if (ReadFile(standard.in, &byte, 1, &got, nullptr) && got == 1) return byte;
  return -1;
}

std::int64_t wallClockNanoseconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}
