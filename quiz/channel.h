// An unbuffered channel: hands one integer at a time from a sending thread to a receiving one.
#pragma once

#include <atomic>
#include <cstdint>

// Has no queue: a send completes only when a receive has taken its value.
// Made for one sending thread and one receiving thread. Neither locks nor spins: a side that
// must wait sleeps on state until the other side changes it.
struct channel {
  std::atomic<std::uint32_t> state = 0;  // "full" and which side sleeps: channel.cpp
  std::int64_t value = 0;                // the value offered; only the side that owns it touches it
};

// Offers value and blocks until the receiver has taken it.
void send(channel& to, std::int64_t value);

// Blocks until the sender offers a value, takes it and lets the sender go on.
std::int64_t receive(channel& from);
