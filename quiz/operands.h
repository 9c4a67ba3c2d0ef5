// The operand source: random operands from 0 to 10, drawn on a producer thread that hands them
// to the game, or by the game itself when it has no second thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "channel.h"

// Which of the rare operands have been handed over already.
struct operandFlags {
  bool zero = false;  // 0 has been handed over
  bool one = false;   // 1 has been handed over
  bool ten = false;   // 10 has been handed over
};

// Says whether a drawn value may be handed over: 0, 1 and 10 each only once in a run.
// An accepted 0, 1 or 10 is marked in flags; 2 to 9 are always accepted.
bool acceptOperand(operandFlags& flags, std::int64_t value);

// Everything the draws depend on; whoever draws owns it alone.
struct operandSource {
  std::mt19937_64 generator;  // seeded once, when the source starts
  operandFlags flags;         // the rare operands handed over so far
};

// A source seeded from the wall clock's nanoseconds since the Unix epoch, read now.
operandSource startOperandSource();

// Draws uniformly from 0 to 10 until a value is accepted, and returns it.
std::int64_t nextOperand(operandSource& source);

// The producer thread's body: starts a source, then forever hands its next operand to randInt.
// Never returns.
[[noreturn]] void getRandInt(channel& randInt);

// getRandInt as a task's body, for startThread: randInt is the channel.
[[noreturn]] void produceOperands(void* randInt);

// The producer's stack. It only draws and waits: with the thread's own records, which the system
// keeps at the top of its stack, it was measured to touch under 11 KiB in the optimised, debug
// and address-sanitizer builds. The thread sanitizer enlarges a stack too small for its records.
inline constexpr std::size_t producerStackBytes = std::size_t{64} * 1024;
