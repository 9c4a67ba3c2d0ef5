// Ends a stress test whose threads have stopped for good.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// A lost wake-up leaves the threads of a stress test asleep for good, and no assertion can end
// that: while a watchdog lives, a thread of its own ends the process with a failure once progress
// stands still for stallLimit.
struct StallWatchdog {
  static constexpr auto stallLimit = std::chrono::seconds(10);

  // what names the steps counted in progress, for the failure's message.
  explicit StallWatchdog(const char* what) {
    watcher = std::thread([this, what] {
      std::unique_lock lock(mutex);
      long last = 0;
      while (!finished.wait_for(lock, stallLimit, [this] { return done; })) {
        const long now = progress.load();
        if (now == last) {
          std::fprintf(stderr, "The %s stopped after %ld: a wake-up was lost.\n", what, now);
          std::fflush(stderr);
          std::_Exit(EXIT_FAILURE);
        }
        last = now;
      }
    });
  }

  ~StallWatchdog() {
    {
      const std::lock_guard lock(mutex);
      done = true;
    }
    finished.notify_one();
    watcher.join();
  }

  StallWatchdog(const StallWatchdog&) = delete;
  StallWatchdog& operator=(const StallWatchdog&) = delete;

  std::atomic<long> progress = 0;  // steps completed, stored by the test as it goes

 private:
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;  // the test has ended; set under mutex
  std::thread watcher;
};
