// Sleeping until another thread changes a 32-bit word: each platform's own wait-on-address.
#pragma once

#include <atomic>
#include <cstdint>

// Every platform's wait compares the word in place, so it must be a plain 32-bit integer.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

// Sleeps, using no CPU, while word holds expected. The check and the falling asleep are one step
// as far as wakeWaiter is concerned: a change made and announced with wakeWaiter after the check
// is never missed. Returns at once when word differs, and may also return without any change,
// so callers check again in a loop. Orders no memory: callers load the word with the order they
// need.
void waitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t expected);

// Wakes one thread asleep in waitWhileEqual on word, if there is one.
void wakeWaiter(std::atomic<std::uint32_t>& word);
