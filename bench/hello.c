// The start-up baseline: the C program everyone knows, built the ordinary way.
#include <stdio.h>

int main(void) {
  puts("Hello, world!");
  return 0;
}
