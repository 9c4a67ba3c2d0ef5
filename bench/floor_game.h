// What the floor programs share: the quiz's game as plain reads and writes, one byte read at a
// time, the start text and every question written in one piece. A floor program defines
// nextOperand(), where it differs, and calls playGame().
#ifndef FLOOR_GAME_H
#define FLOOR_GAME_H

#include <stdint.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include "floor_texts.h"

// The next operand, from 0 to 10.
static int64_t nextOperand(void);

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

// Plays until the input ends, then exits with 1 as the quiz does.
static int playGame(void) {
  writeAll(startText, sizeof startText - 1);
  if (readAnswer() < 0) {
    writeAll("\n", 1);
    return 1;
  }
  for (int64_t number = 1;; ++number) {
    const int64_t x = nextOperand();
    const int64_t y = nextOperand();
    char text[96];
    int size = snprintf(text, sizeof text, questionFormat, (long long)number, (long long)x,
                        (long long)y);
    writeAll(text, (size_t)size);
    // The quiz reads the clock around every answer; so do the floors.
    struct timespec begun;
    struct timespec ended;
    clock_gettime(CLOCK_MONOTONIC, &begun);
    const int64_t answer = readAnswer();
    clock_gettime(CLOCK_MONOTONIC, &ended);
    if (answer < 0) {
      writeAll("\n", 1);
      return 1;
    }
    if (answer == x * y) {
      writeAll(rightText, sizeof rightText - 1);
    } else {
      size = snprintf(text, sizeof text, wrongFormat, (long long)x, (long long)y,
                      (long long)(x * y));
      writeAll(text, (size_t)size);
    }
  }
}

// A xorshift generator seeded from the clock (the cheapest draw that looks random enough) and
// the rare operands drawn so far. Like the quiz, the floors let 0, 1 and 10 through once each a
// run; from then on the operands run from 2 to 9, and the answers, read a byte at a time, are
// as long as the quiz's.
struct Draws {
  uint64_t state;
  unsigned rareSeen;
};

static struct Draws startDraws(void) { return (struct Draws){(uint64_t)time(NULL) | 1u, 0}; }

static int64_t draw(struct Draws* draws) {
  for (;;) {
    draws->state ^= draws->state << 13;
    draws->state ^= draws->state >> 7;
    draws->state ^= draws->state << 17;
    const int64_t value = (int64_t)(draws->state % 11);
    const unsigned rare = value == 0 ? 1u : value == 1 ? 2u : value == 10 ? 4u : 0u;
    if ((draws->rareSeen & rare) == 0) {
      draws->rareSeen |= rare;
      return value;
    }
  }
}

#endif
