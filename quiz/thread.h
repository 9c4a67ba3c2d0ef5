// Starting a thread with a stack of a chosen size, which std::thread cannot ask for.
#pragma once

#include <cstddef>

// Starts body(argument) on a new thread with at least stackBytes of stack, and lets it run on
// its own: nobody joins it, and it ends with the process. Returns false, having started
// nothing, when the system refuses the thread; never throws.
bool startThread(void (*body)(void*), void* argument, std::size_t stackBytes);
