// The framed title that opens every run.
#pragma once

#include <cstdint>
#include <string>

// The banner's eight lines: the title rows and the task line for goal inside a frame as wide
// as the task line, and an empty line. Every framed line is the task line's width in code
// points plus four.
std::string headerText(std::int64_t goal);

// Writes the banner for goalScore to standard output.
void printHeader();
