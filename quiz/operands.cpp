// Drawing the operands and keeping 0, 1 and 10 rare.
#include "operands.h"

#include <chrono>
#include <random>

bool acceptOperand(OperandFlags& flags, std::int64_t value) {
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

void getRandInt(Channel& randInt) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::mt19937_64 generator(static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  std::uniform_int_distribution<std::int64_t> draw(0, 10);
  OperandFlags flags;
  for (;;) {
    const std::int64_t value = draw(generator);
    if (acceptOperand(flags, value)) send(randInt, value);
  }
}
