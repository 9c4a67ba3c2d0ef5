// Starting a thread of its own: a refusal is an answer, not a throw.
#include "thread.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// No system can give a thread a stack as large as its whole address space less 64 KiB (a whole
// number of pages of any size), since the program itself takes more than that. Half of it is no
// such stack: a 32-bit program on a 64-bit kernel has 4 GiB, and is given 2 GiB.
TEST(Thread, AStackTheSystemCannotGiveIsRefused) {
  const taskBody never = [](void* /*argument*/) { ADD_FAILURE() << "a refused thread ran"; };
  constexpr std::size_t wholeAddressSpace = std::numeric_limits<std::size_t>::max();
  EXPECT_FALSE(startThread(never, nullptr, wholeAddressSpace & ~std::size_t{0xffff}));
}

}  // namespace
