// Threads on POSIX systems.
#include <pthread.h>

#include <new>

#include "thread.h"

namespace {

// What the new thread is to run, handed over to it through pthread_create.
struct Start {
  void (*body)(void*);  // the thread's work
  void* argument;       // given to body
};

void* run(void* start) {
  const Start what = *static_cast<Start*>(start);
  delete static_cast<Start*>(start);
  what.body(what.argument);
  return nullptr;
}

}  // namespace

bool startThread(void (*body)(void*), void* argument, std::size_t stackBytes) {
  auto* const start = new (std::nothrow) Start{body, argument};
  if (start == nullptr) return false;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete start;
    return false;
  }
  // A size the system does not take leaves its default stack, larger and still good.
  pthread_attr_setstacksize(&attributes, stackBytes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread{};
  const bool started = pthread_create(&thread, &attributes, run, start) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) delete start;
  return started;
}
