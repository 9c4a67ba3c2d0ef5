// An unbuffered channel: hands one integer at a time from a sending thread to a receiving one.
#pragma once

#include <atomic>
#include <cstdint>

// Has no queue: a send completes only when a receive has taken its value.
// Made for one sending thread and one receiving thread.
struct Channel {
  std::atomic<int> offered = 0;  // 1 while a sent value waits to be taken, else 0
  std::int64_t value = 0;        // the value offered; written before offered becomes 1
};

// Offers value and blocks until the receiver has taken it.
void send(Channel& channel, std::int64_t value);

// Blocks until the sender offers a value, takes it and lets the sender go on.
std::int64_t receive(Channel& channel);
