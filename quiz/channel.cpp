// The hand-off between the operand source and the game.
#include "channel.h"

#include <chrono>
#include <thread>

namespace {

// How long a receive keeps checking before it sleeps. The game asks for its second operand
// right after taking the first, and the producer, woken by that, offers it within some tens of
// microseconds: checking that long spares the game being put to sleep and woken again, which
// costs as much as the wait itself. Checking yields the processor each time, so a producer
// waiting for it can run. Operands are asked for only right after a line is read, so none of this
// happens while the player thinks.
constexpr auto receiveSpin = std::chrono::microseconds(100);

}  // namespace

void send(Channel& channel, std::int64_t value) {
  channel.value = value;
  channel.offered.store(1, std::memory_order_release);
  channel.offered.notify_one();
  channel.offered.wait(1, std::memory_order_acquire);
}

std::int64_t receive(Channel& channel) {
  if (channel.offered.load(std::memory_order_acquire) == 0) {
    const auto until = std::chrono::steady_clock::now() + receiveSpin;
    while (channel.offered.load(std::memory_order_acquire) == 0 &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
    channel.offered.wait(0, std::memory_order_acquire);
  }
  const std::int64_t value = channel.value;
  channel.offered.store(0, std::memory_order_release);
  channel.offered.notify_one();
  return value;
}
