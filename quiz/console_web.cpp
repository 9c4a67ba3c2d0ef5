// The console in a web page: the page's terminal shows what the game writes and fills the input
// the game reads. The game runs off the page's own thread, so it may block in a read.
#include <emscripten/em_asm.h>

#include "console.h"
#include "page_input.h"

// The JavaScript in EM_ASM names its arguments $0, $1 and so on.
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

namespace {

PageInput pageInput;

}  // namespace

// The page delivers the interrupt as a call on its own thread; ending the program there stops
// every thread of the game at once, wherever it is, as _exit does at a console. The page learns
// the exit status through its onExit.
void setUpConsole() {
  PageInput& input = pageInput;
  // The code is in parentheses for the commas in it.
  MAIN_THREAD_EM_ASM(({
                       Module.interrupt = function() { procExit(2); };
                       Module.openInput({
                         buffer : HEAPU8.buffer,
                         changes : $0,
                         written : $1,
                         taken : $2,
                         ended : $3,
                         bytes : $4,
                         size : $5
                       });
                     }),
                     &input.changes, &input.written, &input.taken, &input.ended, input.bytes.data(),
                     input.bytes.size());
}

// The call returns once the page's thread has handed the text to the terminal, so that nothing
// the game does next, such as starting a question's clock, comes before it.
void writeOut(std::string_view text) {
  MAIN_THREAD_EM_ASM({ Module.writeTerminal(HEAPU8.slice($0, $0 + $1)); }, text.data(),
                     text.size());
}

int readStdinByte() { return readPageInput(pageInput); }
