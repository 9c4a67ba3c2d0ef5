// The unbuffered hand-off between two threads.
#include "channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "stall_watchdog.h"

namespace {

// Enough hand-offs to have caught the standard library's waits losing a wake-up, which they did
// under Wine after a thousand to half a million of them.
constexpr long stressCount = 1'000'000;

class ChannelTest : public testing::Test {
 protected:
  Channel channel;
  StallWatchdog watchdog{"hand-offs"};
};

// Either side may come first to a hand-off and sleep, so streaming values exercises both
// wake-ups, many times over.
TEST_F(ChannelTest, HandsOverEveryValueInOrder) {
  std::thread sender([&] {
    for (long i = 0; i < stressCount; ++i) send(channel, i - stressCount / 2);
  });
  long wrong = 0;
  long firstWrong = -1;
  // Every value is received even after a wrong one, so that the sender finishes.
  for (long i = 0; i < stressCount; ++i) {
    if (receive(channel) != i - stressCount / 2 && wrong++ == 0) firstWrong = i;
    watchdog.progress.store(i + 1, std::memory_order_relaxed);
  }
  sender.join();
  EXPECT_EQ(wrong, 0) << "first at hand-off " << firstWrong;
}

TEST_F(ChannelTest, SendWaitsForTheReceiver) {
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

TEST_F(ChannelTest, ReceiveWaitsForTheSender) {
  std::thread sender([&] {
    // The receiver is given time to fall asleep first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    send(channel, -7);
  });
  EXPECT_EQ(receive(channel), -7);
  sender.join();
}

}  // namespace
