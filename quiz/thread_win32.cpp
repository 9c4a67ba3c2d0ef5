// Threads on Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <new>

#include "thread.h"

namespace {

// What the new thread is to run, handed over to it through CreateThread.
struct Start {
  void (*body)(void*);  // the thread's work
  void* argument;       // given to body
};

DWORD WINAPI run(void* start) {
  const Start what = *static_cast<Start*>(start);
  delete static_cast<Start*>(start);
  what.body(what.argument);
  return 0;
}

}  // namespace

bool startThread(void (*body)(void*), void* argument, std::size_t stackBytes) {
  auto* const start = new (std::nothrow) Start{body, argument};
  if (start == nullptr) return false;
  // Only the address space is reserved; pages are committed as the stack grows into them.
  const HANDLE thread =
      CreateThread(nullptr, stackBytes, run, start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    delete start;
    return false;
  }
  // The thread runs on without its handle, which nobody waits on.
  CloseHandle(thread);
  return true;
}
