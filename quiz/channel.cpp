// The hand-off between the operand source and the game.
#include "channel.h"

void send(Channel& channel, std::int64_t value) {
  std::unique_lock lock(channel.mutex);
  channel.offered = value;
  channel.changed.notify_all();
  channel.changed.wait(lock, [&] { return !channel.offered; });
}

std::int64_t receive(Channel& channel) {
  std::unique_lock lock(channel.mutex);
  channel.changed.wait(lock, [&] { return channel.offered.has_value(); });
  const std::int64_t value = *channel.offered;
  channel.offered.reset();
  channel.changed.notify_all();
  return value;
}
