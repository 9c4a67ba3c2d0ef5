// Starting a thread of its own: a refusal is an answer, not a throw.
#include "thread.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// No system can give a thread half the address space for its stack.
TEST(Thread, AStackTheSystemCannotGiveIsRefused) {
  const taskBody never = [](void* /*argument*/) { ADD_FAILURE() << "a refused thread ran"; };
  EXPECT_FALSE(startThread(never, nullptr, std::numeric_limits<std::size_t>::max() / 2));
}

}  // namespace
