// A program under Wine, on the harness: Wine's command in the Windows build's prefix, its
// slowness, what Wine was doing when a wait gives up, and the screen its console host draws on a
// terminal, read as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

// Wine can take seconds to start on a busy machine, so every wait under it is this many times
// as long; the program itself may answer at once.
inline constexpr int wineSlowness = 6;

// The command that runs program with its arguments under Wine (tests/wine.sh), in the prefix of
// the Windows build's architecture; "wine" as the program's first word is that architecture's
// loader.
std::vector<std::string> wineCommand(const std::vector<std::string>& program);

// setup, for a program that runs under Wine: its patience wineSlowness times as long; its
// output read until the program has ended, since Wine's server may hold it open after; a wait
// that gives up says what Wine was doing (tests/wine.sh status). At a screen, the terminal is
// the one Wine's console host draws the Windows console on: the test reads the screen's text,
// and Ctrl+Z and Enter end the input, as at a Windows console.
Setup underWine(Setup setup);

// Wine's console host draws on the terminal with a few control sequences of its own: it hides
// the cursor while it writes, erases the rest of a line, and moves right over blanks at a line's
// end. The text on the screen is what they leave of bytes: the cursor movement as the blanks it
// passes, the rest dropped, and line ends without their carriage returns. Any other sequence stays
// in the text, so that a new one fails the test rather than pass unseen.
std::string screenText(std::string_view bytes);
