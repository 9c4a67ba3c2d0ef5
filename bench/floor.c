// The turnaround floor: the quiz's one-byte reads and its writes in one thread, with nothing in
// between, so that what the quiz adds on top of its system calls shows as a ratio.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void writeAll(const char* text, size_t size) {
  while (size > 0) {
    const ssize_t written = write(STDOUT_FILENO, text, size);
    if (written <= 0) return;
    text += written;
    size -= (size_t)written;
  }
}

static int readByte(void) {
  unsigned char byte = 0;
  return read(STDIN_FILENO, &byte, 1) == 1 ? byte : -1;
}

// Reads a line one byte at a time, as the quiz does, and returns the number it starts with;
// -1 when the input ends first.
static int64_t readAnswer(void) {
  int64_t value = 0;
  for (;;) {
    const int byte = readByte();
    if (byte < 0) return -1;
    if (byte == '\n') return value;
    if (byte >= '0' && byte <= '9') value = value * 10 + (byte - '0');
  }
}

int main(void) {
  static const char prompt[] = "Начинаем?\nНажмите Enter для продолжения или Ctrl+C для выхода\n";
  writeAll(prompt, sizeof prompt - 1);
  if (readAnswer() < 0) return 1;
  uint64_t state = (uint64_t)time(NULL) | 1u;
  for (int64_t number = 1;; ++number) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const int64_t x = (int64_t)(state % 11);
    const int64_t y = (int64_t)((state >> 16) % 11);
    char text[96];
    int size = snprintf(text, sizeof text, "\n%lld. %lld x %lld = ", (long long)number,
                        (long long)x, (long long)y);
    writeAll(text, (size_t)size);
    // The quiz reads the clock around every answer; so does the floor.
    struct timespec start;
    struct timespec end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const int64_t answer = readAnswer();
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (answer < 0) {
      writeAll("\n", 1);
      return 1;
    }
    if (answer == x * y) {
      static const char verdict[] = "Восхитительно";
      writeAll(verdict, sizeof verdict - 1);
    } else {
      size = snprintf(text, sizeof text, "!!! - неправильно (%lld x %lld = %lld)", (long long)x,
                      (long long)y, (long long)(x * y));
      writeAll(text, (size_t)size);
    }
  }
}
