// A thread of its own on POSIX systems.
#include <pthread.h>

#include <new>

#include "thread.h"

namespace {

// What a new thread is to run, handed to it through pthread_create's one pointer.
struct start {
  taskBody body;
  void* argument;
};

void* run(void* what) {
  const start task = *static_cast<start*>(what);
  delete static_cast<start*>(what);
  task.body(task.argument);
  return nullptr;
}

}  // namespace

bool startThread(taskBody body, void* argument, std::size_t stackBytes) {
  auto* task = new (std::nothrow) start{body, argument};
  if (task == nullptr) return false;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete task;
    return false;
  }
  // A size the system does not take leaves its default stack, larger and still good.
  pthread_attr_setstacksize(&attributes, stackBytes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread{};
  const bool started = pthread_create(&thread, &attributes, run, task) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) delete task;
  return started;
}
