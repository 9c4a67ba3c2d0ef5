// The operand source's task in a web page: a fiber on the page's one thread, which the channel's
// waits hand the thread to and take it back from.
#include <emscripten/fiber.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "operands.h"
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

task* game = nullptr;
task* producer = nullptr;
task* running = nullptr;

void produce(void* randInt) { getRandInt(*static_cast<channel*>(randInt)); }

}  // namespace

bool startProducer(channel& randInt, std::size_t stackBytes) {
  auto* tasks = new (std::nothrow) task[2];
  void* stack = std::malloc(stackBytes);
  if (tasks == nullptr || stack == nullptr) {
    delete[] tasks;
    std::free(stack);
    return false;
  }
  game = &tasks[0];
  producer = &tasks[1];
  emscripten_fiber_init_from_current_context(&game->fiber, game->savedCalls, savedCallsBytes);
  emscripten_fiber_init(&producer->fiber, produce, &randInt, stack, stackBytes,
                        producer->savedCalls, savedCallsBytes);
  running = game;
  return true;
}

void switchTask() {
  task* const from = running;
  running = from == game ? producer : game;
  emscripten_fiber_swap(&from->fiber, &running->fiber);
}
