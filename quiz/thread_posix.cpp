// The producer's thread on POSIX systems.
#include <pthread.h>

#include "operands.h"
#include "thread.h"

namespace {

void* produce(void* randInt) { getRandInt(*static_cast<channel*>(randInt)); }

}  // namespace

bool startProducer(channel& randInt, std::size_t stackBytes) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  // A size the system does not take leaves its default stack, larger and still good.
  pthread_attr_setstacksize(&attributes, stackBytes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread{};
  const bool started = pthread_create(&thread, &attributes, produce, &randInt) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}
