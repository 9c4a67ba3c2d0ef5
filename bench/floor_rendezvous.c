// The design's floor: the quiz's reads and writes, with both operands of every question handed
// over by a producer thread through an unbuffered rendezvous on one futex word, as cheaply as
// that can be done in C. The producer offers an operand, sleeps until it is taken and only then
// draws the next, so every question wakes it: what a two-thread quiz cannot do without. Built
// static, it is also the start-up floor of a static program that starts one thread and writes
// the quiz's banner and prompt.
#define _GNU_SOURCE
#include <linux/futex.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdint.h>
#include <sys/syscall.h>

#include "floor_game.h"

// The rendezvous word: an operand is offered and not yet taken, and who sleeps on the word.
// A side sets its flag before it sleeps, so the other wakes it only when it has to.
enum { full = 1, takerAsleep = 2, offererAsleep = 4 };
static _Atomic uint32_t word;
static int64_t offered;

// Sleeps until full is set in the word (or clear, when wanted is false); asleep is the caller's
// flag.
static void awaitFull(bool wanted, uint32_t asleep) {
  uint32_t seen = atomic_load_explicit(&word, memory_order_acquire);
  while (((seen & full) != 0) != wanted) {
    if ((seen & asleep) == 0 &&
        !atomic_compare_exchange_weak_explicit(&word, &seen, seen | asleep, memory_order_acquire,
                                               memory_order_acquire)) {
      continue;
    }
    syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, seen | asleep, NULL, NULL, 0);
    seen = atomic_load_explicit(&word, memory_order_acquire);
  }
}

static void wake(void) { syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, 1, NULL, NULL, 0); }

static void offer(int64_t value) {
  offered = value;
  if (atomic_fetch_or_explicit(&word, full, memory_order_release) & takerAsleep) wake();
  awaitFull(false, offererAsleep);
}

static int64_t take(void) {
  awaitFull(true, takerAsleep);
  const int64_t value = offered;
  if (atomic_exchange_explicit(&word, 0, memory_order_release) & offererAsleep) wake();
  return value;
}

static void* produce(void* unused) {
  (void)unused;
  struct Draws draws = startDraws();
  for (;;) offer(draw(&draws));
  return NULL;
}

static int64_t nextOperand(void) { return take(); }

int main(void) {
  pthread_t producer;
  if (pthread_create(&producer, NULL, produce, NULL) != 0) return 2;
  return playGame();
}
