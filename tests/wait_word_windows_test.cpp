// Which wait the Windows build takes: WaitOnAddress, where the system has it.
#include "wait_word_windows.h"

#include <gtest/gtest.h>

namespace {

// Wine has WaitOnAddress, as Windows 8 and later do: a lookup that missed it would leave every
// such system on the wait meant for Windows 7, and every test of the channel still passing.
TEST(WaitWordWindows, FindsWaitOnAddressWhereTheSystemHasIt) { EXPECT_TRUE(waitsOnAddress()); }

}  // namespace
