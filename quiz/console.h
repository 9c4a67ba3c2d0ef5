// The console as the game uses it: the interrupt, unbuffered writes, the score told, one-byte
// reads, and the wall clock.
#pragma once

#include <cstdint>
#include <string_view>

// Makes the interrupt (Ctrl+C) end the process at once with exit status 2, whatever it is
// doing, and keeps a closed output or a file at its size limit from killing the process. A
// console that reads keys one by one is set to read lines, with echo and Ctrl+C as the interrupt,
// and gets its own mode back when the game ends or is interrupted (on Windows, so is a console
// that lacks any one of the three). On Windows it also finds out, once, whether standard input
// and output are consoles. Call first, before any write or read and before starting any thread.
void setUpConsole();

// Writes text to standard output in one write, finishing it if the system takes it in pieces.
// A failed write is ignored: the game goes on.
void writeStdout(std::string_view text);

// Tells the console the score and the goal, as the game starts and after each answer: a web page
// shows them; a terminal does nothing with them, as the game's own texts say them.
void tellScore(std::int64_t score, std::int64_t goal);

// Reads one byte from standard input, waiting while there is none yet; -1 when the input has
// ended or can no longer be read.
int readStdinByte();

// The wall clock: nanoseconds since the Unix epoch, at the finest resolution the platform gives.
std::int64_t wallClockNanoseconds();
