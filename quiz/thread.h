// Starting a task of its own with a stack of a chosen size, which std::thread cannot ask for: a
// thread, or in a web page a fiber on the page's one thread. It knows nothing of what runs there.
#pragma once

#include <cstddef>

// What a task runs: called once with the argument it was started with, and never returns; the
// task ends with the process.
using taskBody = void (*)(void* argument);

// Starts body(argument) as a task of its own with at least stackBytes of stack, and lets it run
// on its own: nobody joins it. Returns false, having started nothing, when the system refuses the
// task; never throws.
bool startThread(taskBody body, void* argument, std::size_t stackBytes);
