// The producer's thread on Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "operands.h"
#include "thread.h"

namespace {

DWORD WINAPI produce(void* randInt) { getRandInt(*static_cast<channel*>(randInt)); }

}  // namespace

bool startProducer(channel& randInt, std::size_t stackBytes) {
  // Only the address space is reserved; pages are committed as the stack grows into them.
  const HANDLE thread = CreateThread(nullptr, stackBytes, produce, &randInt,
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  // The thread runs on without its handle, which nobody waits on.
  CloseHandle(thread);
  return true;
}
