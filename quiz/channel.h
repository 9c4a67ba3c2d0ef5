// An unbuffered channel: hands one integer at a time from a sending thread to a receiving one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Has no queue: a send completes only when a receive has taken its value.
// Made for one sending thread and one receiving thread.
struct Channel {
  std::mutex mutex;
  std::condition_variable changed;  // signalled whenever a value is offered or taken
  std::atomic<bool> full = false;   // a value is offered and not yet taken; set under mutex
  std::int64_t value = 0;           // the value offered while full
};

// Offers value and blocks until the receiver has taken it.
void send(Channel& channel, std::int64_t value);

// Blocks until the sender offers a value, takes it and lets the sender go on.
std::int64_t receive(Channel& channel);
