// The operand source: a producer thread that hands the game random operands from 0 to 10.
#pragma once

#include <cstdint>

#include "channel.h"

// Which of the rare operands have been handed over already.
struct OperandFlags {
  bool zero = false;  // 0 has been handed over
  bool one = false;   // 1 has been handed over
  bool ten = false;   // 10 has been handed over
};

// Says whether a drawn value may be handed over: 0, 1 and 10 each only once in a run.
// An accepted 0, 1 or 10 is marked in flags; 2 to 9 are always accepted.
bool acceptOperand(OperandFlags& flags, std::int64_t value);

// The producer thread's body: seeds its generator from the wall clock, then forever draws
// uniformly from 0 to 10 and hands every accepted value to randInt. Never returns.
[[noreturn]] void getRandInt(Channel& randInt);
