// The unbuffered hand-off between two threads.
#include "channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(Channel, HandsOverEveryValueInOrder) {
  Channel channel;
  std::thread sender([&] {
    for (std::int64_t i = -500; i < 500; ++i) send(channel, i);
  });
  for (std::int64_t i = -500; i < 500; ++i) ASSERT_EQ(receive(channel), i);
  sender.join();
}

TEST(Channel, SendWaitsForTheReceiver) {
  Channel channel;
  std::atomic<bool> sent = false;
  std::thread sender([&] {
    send(channel, 42);
    sent = true;
  });
  // No queue: however long the receiver takes, the send cannot have completed.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(sent);
  EXPECT_EQ(receive(channel), 42);
  sender.join();
  EXPECT_TRUE(sent);
}

}  // namespace
