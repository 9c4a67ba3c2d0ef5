// Drawing the operands and keeping 0, 1 and 10 rare.
#include "operands.h"

#include "console.h"

bool acceptOperand(operandFlags& flags, std::int64_t value) {
  // Stays null for 2 to 9, which have no flag and so may repeat freely.
  bool* flag = nullptr;
  if (value == 0) {
    flag = &flags.zero;
  } else if (value == 1) {
    flag = &flags.one;
  } else if (value == 10) {
    flag = &flags.ten;
  }
  if (flag == nullptr) return true;
  if (*flag) return false;
  *flag = true;
  return true;
}

operandSource startOperandSource() {
  return operandSource{std::mt19937_64(static_cast<std::uint64_t>(wallClockNanoseconds())), {}};
}

std::int64_t nextOperand(operandSource& source) {
  std::uniform_int_distribution<std::int64_t> draw(0, 10);
  // Ends because 2 to 9 always pass: once 0, 1 and 10 are used up, 8 of the 11 values still do.
  for (;;) {
    const std::int64_t value = draw(source.generator);
    if (acceptOperand(source.flags, value)) return value;
  }
}

void getRandInt(channel& randInt) {
  // Local to this call, so the generator and flags need no lock; only drawn values go through the
  // channel.
  operandSource source = startOperandSource();
  for (;;) send(randInt, nextOperand(source));
}

void produceOperands(void* randInt) { getRandInt(*static_cast<channel*>(randInt)); }
