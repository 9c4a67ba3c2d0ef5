// The summary shown once the game is won.
#pragma once

#include <string>

#include "score.h"

// The summary's lines, each led by its line end: the win, the questions asked, the wrong
// answers when there were any, and the total and average answer time in seconds. The average
// is the whole-millisecond quotient of the total by the questions asked; stats.current >= 1.
std::string summaryText(const quizStats& stats);
