// The hand-off between the operand source and the game.
#include "channel.h"

#include <chrono>
#include <thread>

namespace {

// How long a receive keeps checking before it sleeps. The game asks for its second operand
// right after taking the first, and the producer, woken by that, offers it within a few
// microseconds: checking that long saves the game being put to sleep and woken again, which
// costs more than the wait itself. The wait is only ever this short, so no CPU goes to it
// while the player thinks.
constexpr auto receiveSpin = std::chrono::microseconds(100);

}  // namespace

void send(Channel& channel, std::int64_t value) {
  std::unique_lock lock(channel.mutex);
  channel.value = value;
  channel.full = true;
  channel.changed.notify_all();
  channel.changed.wait(lock, [&] { return !channel.full; });
}

std::int64_t receive(Channel& channel) {
  const auto until = std::chrono::steady_clock::now() + receiveSpin;
  while (!channel.full.load(std::memory_order_acquire) &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
  }
  // The flag only changes under the mutex, so the wait below cannot miss an offer.
  std::unique_lock lock(channel.mutex);
  channel.changed.wait(lock, [&] { return channel.full.load(); });
  const std::int64_t value = channel.value;
  channel.full = false;
  channel.changed.notify_all();
  return value;
}
