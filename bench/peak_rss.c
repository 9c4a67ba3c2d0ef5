// Starts a program and writes its process id to standard error, so that its CPU clock can be
// read while it runs; once it has ended, writes its peak resident set size as wait4 reports it
// and this launcher's own peak, in KiB, then exits as the program did.
//
// A process started with posix_spawn or fork counts the memory of its parent until its exec, so
// a peak taken from the benchmark's driver would be the driver's. This launcher is small, static
// and uses no stdio; the program's figure is exact whenever it exceeds the launcher's own.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static long ownPeakKib(void) {
  char text[4096];
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return -1;
  text[got] = '\0';
  const char* line = strstr(text, "VmHWM:");
  return line == NULL ? -1 : strtol(line + 6, NULL, 10);
}

static void appendNumber(char** end, long value) {
  char digits[24];
  int count = 0;
  if (value < 0) {
    *(*end)++ = '-';
    value = -value;
  }
  do {
    digits[count++] = (char)('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) *(*end)++ = digits[--count];
}

int main(int argc, char** argv) {
  if (argc < 2) return 127;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[1], NULL, NULL, argv + 1, environ) != 0) return 127;
  char started[24];
  char* startedEnd = started;
  appendNumber(&startedEnd, pid);
  *startedEnd++ = '\n';
  (void)!write(STDERR_FILENO, started, (size_t)(startedEnd - started));
  int status = 0;
  struct rusage usage;
  memset(&usage, 0, sizeof usage);
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  char report[64];
  char* end = report;
  appendNumber(&end, usage.ru_maxrss);
  *end++ = ' ';
  appendNumber(&end, ownPeakKib());
  *end++ = '\n';
  (void)!write(STDERR_FILENO, report, (size_t)(end - report));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
