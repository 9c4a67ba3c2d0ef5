// Waiting on a word on Windows: WaitOnAddress where the system has it, else Windows 7's own wait.
#define WIN32_LEAN_AND_MEAN
#include "wait_word_windows.h"

#include <windows.h>

#include <bit>

#include "wait_word.h"

namespace {

using waitOnAddressCall = BOOL(WINAPI*)(volatile VOID* address, PVOID expected, SIZE_T size,
                                        DWORD milliseconds);
using wakeByAddressCall = VOID(WINAPI*)(PVOID address);

// Windows 8 and later's wait-on-address, looked up rather than imported: an executable that
// imports it does not start on Windows 7. Both calls are null where the system lacks them.
struct addressWait {
  waitOnAddressCall wait = nullptr;  // WaitOnAddress
  wakeByAddressCall wake = nullptr;  // WakeByAddressSingle
};

// The calls live in the synchronization API set, which every process of Windows 8 and later has
// loaded (in kernelbase.dll); asking for the loaded module never loads one, so no DLL of that
// name dropped beside the game is ever run.
addressWait lookUpAddressWait() {
  const HMODULE synch = GetModuleHandleW(L"api-ms-win-core-synch-l1-2-0.dll");
  if (synch == nullptr) return {};
  const FARPROC wait = GetProcAddress(synch, "WaitOnAddress");
  const FARPROC wake = GetProcAddress(synch, "WakeByAddressSingle");
  if (wait == nullptr || wake == nullptr) return {};
  return {std::bit_cast<waitOnAddressCall>(wait), std::bit_cast<wakeByAddressCall>(wake)};
}

const addressWait& addressWaitHere() {
  static const addressWait found = lookUpAddressWait();
  return found;
}

}  // namespace

bool waitsOnAddress() { return addressWaitHere().wait != nullptr; }

void waitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  if (waitsOnAddress()) {
    addressWaitHere().wait(&word, &expected, sizeof expected, INFINITE);
  } else {
    waitWhileEqualWindows7(word, expected);
  }
}

void wakeWaiter(std::atomic<std::uint32_t>& word) {
  if (waitsOnAddress()) {
    addressWaitHere().wake(&word);
  } else {
    wakeWaiterWindows7(word);
  }
}
