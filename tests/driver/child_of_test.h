// Ties a program a test starts to the test's own life.
#pragma once

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

// For the child, right after fork and after any change of user (which clears the setting); test
// is the test's process id, read before the fork. A test that dies, killed at its time limit or
// crashed, takes the child with it even if the child hangs; a test already gone by now ends it
// at once. The system sends the signal when the forking thread ends, so a test starts its
// programs from a thread that outlives them.
inline void endWithTest(pid_t test) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != test) _exit(125);
}
