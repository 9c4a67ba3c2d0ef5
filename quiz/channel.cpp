// The hand-off between the operand source and the game.
#include "channel.h"

#include "wait_word.h"

namespace {

// The flags in channel::state. While full is clear the sender owns value; while it is set, the
// receiver does. A side announces that it is going to sleep by setting its flag in the same
// word it sleeps on, so the other side, which changes that word with one atomic step, always
// sees whether it has someone to wake: the wake-up system call is made only then.
constexpr std::uint32_t full = 1;            // a value is offered and not yet taken
constexpr std::uint32_t receiverAsleep = 2;  // the receiver sleeps until full is set
constexpr std::uint32_t senderAsleep = 4;    // the sender sleeps until full is cleared

// Sleeps until full is set in state (or clear, when wanted is false). asleep is the caller's
// flag. Acquires what the other side released with the change.
void awaitFull(std::atomic<std::uint32_t>& state, bool wanted, std::uint32_t asleep) {
  std::uint32_t seen = state.load(std::memory_order_acquire);
  while (((seen & full) != 0) != wanted) {
    // Failing, the exchange loads the newer state into seen, and the loop looks at it again.
    if ((seen & asleep) == 0 &&
        !state.compare_exchange_weak(seen, seen | asleep, std::memory_order_acquire)) {
      continue;
    }
    // Should the other side change the state between the flag going up and the sleep, the
    // sleep finds a state other than the one expected and returns at once.
    waitWhileEqual(state, seen | asleep);
    seen = state.load(std::memory_order_acquire);
  }
}

}  // namespace

void send(channel& to, std::int64_t value) {
  to.value = value;
  // Release: the receiver that sees full sees value.
  const std::uint32_t before = to.state.fetch_or(full, std::memory_order_release);
  if ((before & receiverAsleep) != 0) wakeWaiter(to.state);
  awaitFull(to.state, false, senderAsleep);
}

std::int64_t receive(channel& from) {
  awaitFull(from.state, true, receiverAsleep);
  const std::int64_t value = from.value;
  // Clearing the whole word also lowers the receiver's own flag. Release: the value is read
  // before the sender, seeing full clear, may write the next one.
  const std::uint32_t before = from.state.exchange(0, std::memory_order_release);
  if ((before & senderAsleep) != 0) wakeWaiter(from.state);
  return value;
}
