// A thread of its own on Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <new>

#include "thread.h"

namespace {

// What a new thread is to run, handed to it through CreateThread's one pointer.
struct start {
  taskBody body;
  void* argument;
};

DWORD WINAPI run(void* what) {
  const start task = *static_cast<start*>(what);
  delete static_cast<start*>(what);
  task.body(task.argument);
  return 0;
}

}  // namespace

bool startThread(taskBody body, void* argument, std::size_t stackBytes) {
  auto* task = new (std::nothrow) start{body, argument};
  if (task == nullptr) return false;
  // Only the address space is reserved; pages are committed as the stack grows into them.
  const HANDLE thread =
      CreateThread(nullptr, stackBytes, run, task, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    delete task;
    return false;
  }
  // The thread runs on without its handle, which nobody waits on.
  CloseHandle(thread);
  return true;
}
