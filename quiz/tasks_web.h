// The web page's one thread, taken in turns by the game and the operand source.
#pragma once

// Hands the page's thread from the task that calls it to the other one, which goes on where it
// last stopped (or starts, the first time); returns once the other task hands it back. Only once
// startThread has made the second task.
void switchTask();
