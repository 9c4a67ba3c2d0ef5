// Starting the operand source's thread with a stack of a chosen size, which std::thread cannot
// ask for.
#pragma once

#include <cstddef>

#include "channel.h"

// Starts getRandInt(randInt) on a new thread with at least stackBytes of stack, and lets it run
// on its own: nobody joins it, and it ends with the process. Returns false, having started
// nothing, when the system refuses the thread; never throws.
bool startProducer(channel& randInt, std::size_t stackBytes);
