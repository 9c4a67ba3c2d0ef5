// A parent that shares its console with a program, as cmd does: hands the console over in an
// input mode of the caller's choice, runs the program, then shows how it ended, the mode it left
// behind and, on request, the line that the console gives the next reader.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

void show(const std::wstring& text) {
  DWORD written = 0;
  WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                &written, nullptr);
}

// Ctrl+C goes to every process on the console; the parent outlives it, as cmd does.
BOOL WINAPI keepRunning(DWORD event) { return event == CTRL_C_EVENT ? TRUE : FALSE; }

}  // namespace

// console_parent.exe MODE PROGRAM [next]: MODE in hexadecimal; with "next", reads the next line.
// Exits with the program's status.
int wmain(int argc, wchar_t** argv) {
  if (argc < 3 || argc > 4) return 100;
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const auto mode = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 16));
  if (!SetConsoleMode(in, mode)) return 101;
  SetConsoleCtrlHandler(keepRunning, TRUE);

  std::wstring commandLine = L"\"" + std::wstring(argv[2]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(argv[2], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child)) {
    return 102;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  DWORD after = 0;
  GetConsoleMode(in, &after);
  wchar_t hex[16];
  std::swprintf(hex, 16, L"%X", static_cast<unsigned>(after));
  show(L"[exit " + std::to_wstring(status) + L", input mode " + hex + L"]\n");

  if (argc == 3) return static_cast<int>(status);

  // What the program left in the console's line is what a shell would run next.
  SetConsoleMode(in, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  wchar_t line[256];
  DWORD got = 0;
  ReadConsoleW(in, line, 256, &got, nullptr);
  std::wstring shown;
  for (DWORD i = 0; i < got; ++i) {
    if (line[i] == L'\r') {
      shown += L"\\r";
    } else if (line[i] == L'\n') {
      shown += L"\\n";
    } else {
      shown += line[i];
    }
  }
  show(L"[next line " + shown + L"]\n");
  return static_cast<int>(status);
}
