// The driver's failures, in a test program: each a failure of the test that met it.
#include <gtest/gtest.h>

#include "harness.h"

void reportFailure(const std::string& why) { ADD_FAILURE() << why; }
