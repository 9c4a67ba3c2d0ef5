// The unbuffered hand-off between two threads.
#include "channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "stall_watchdog.h"

namespace {

// Hand-offs back to back, each side going to sleep in turn, many times over. A wait that sleeps
// costs a hand-off two context switches, which a busy machine delays a little: 200,000 take 4 s
// on a quiet machine and 15 s on a busy one. The standard library's wait (QUIZ_WAIT_YIELDS)
// yields the processor a dozen times before it sleeps, and on a busy machine each yield hands a
// time slice to another program: a hand-off there takes 10 to 40 ms, against a microsecond on a
// quiet machine, so it gets a few hundred. Either way the watchdog, not the clock, tells a stall.
#ifdef QUIZ_WAIT_YIELDS
constexpr long stressCount = 500;
#else
constexpr long stressCount = 200'000;
#endif

class ChannelTest : public testing::Test {
 protected:
  channel handOff;
  StallWatchdog watchdog{"hand-offs"};
};

// Either side may come first to a hand-off and sleep, so streaming values exercises both
// wake-ups, many times over.
TEST_F(ChannelTest, HandsOverEveryValueInOrder) {
  std::thread sender([&] {
    for (long i = 0; i < stressCount; ++i) send(handOff, i - stressCount / 2);
  });
  long wrong = 0;
  long firstWrong = -1;
  // Every value is received even after a wrong one, so that the sender finishes.
  for (long i = 0; i < stressCount; ++i) {
    if (receive(handOff) != i - stressCount / 2 && wrong++ == 0) firstWrong = i;
    watchdog.progress.store(i + 1, std::memory_order_relaxed);
  }
  sender.join();
  EXPECT_EQ(wrong, 0) << "first at hand-off " << firstWrong;
}

TEST_F(ChannelTest, SendWaitsForTheReceiver) {
  std::atomic<bool> sent = false;
  std::thread sender([&] {
    send(handOff, 42);
    sent = true;
  });
  // No queue: however long the receiver takes, the send cannot have completed.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(sent);
  EXPECT_EQ(receive(handOff), 42);
  sender.join();
  EXPECT_TRUE(sent);
}

TEST_F(ChannelTest, ReceiveWaitsForTheSender) {
  std::thread sender([&] {
    // The receiver is given time to fall asleep first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    send(handOff, -7);
  });
  EXPECT_EQ(receive(handOff), -7);
  sender.join();
}

}  // namespace
