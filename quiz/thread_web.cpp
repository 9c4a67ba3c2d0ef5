// A task of its own in a web page: a fiber on the page's one thread, which the channel's waits
// hand the thread to and take it back from. The page has room for two tasks: the program's own and
// one started here.
#include <emscripten/fiber.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "tasks_web.h"
#include "thread.h"

namespace {

// Where a task's call stack is saved while the other one runs. Both tasks' stacks are a few calls
// deep when they hand the thread over.
constexpr std::size_t savedCallsBytes = 4096;

struct task {
  emscripten_fiber_t fiber;
  alignas(std::max_align_t) unsigned char savedCalls[savedCallsBytes];
};

task* first = nullptr;   // the program's own, which started the other
task* second = nullptr;  // the one started here
task* running = nullptr;

}  // namespace

bool startThread(taskBody body, void* argument, std::size_t stackBytes) {
  if (second != nullptr) return false;
  auto* tasks = new (std::nothrow) task[2];
  void* stack = std::malloc(stackBytes);
  if (tasks == nullptr || stack == nullptr) {
    delete[] tasks;
    std::free(stack);
    return false;
  }
  first = &tasks[0];
  second = &tasks[1];
  emscripten_fiber_init_from_current_context(&first->fiber, first->savedCalls, savedCallsBytes);
  emscripten_fiber_init(&second->fiber, body, argument, stack, stackBytes, second->savedCalls,
                        savedCallsBytes);
  running = first;
  return true;
}

void switchTask() {
  task* const from = running;
  running = from == first ? second : first;
  emscripten_fiber_swap(&from->fiber, &running->fiber);
}
