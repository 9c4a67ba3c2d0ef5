// The page's start, which owns nothing but the hook the browser tests read: the game asked for
// first, then the terminal opened in front of it, with the keys and the line editing around it,
// and the service worker for offline play. The modules, each by what it owns: screen.js the
// terminal, the page's elements and the changes due to them in the next frame; game.js the game
// record, the game's start and its console; line.js the line being typed; transcript.js what the
// game has written, read for people; score.js the score meter; keys.js the keys on the screen and
// the focus; layout.js the terminal's size; offline.js the service worker. The build bundles them,
// with the terminal, into the page's one page.js, a classic script.
import { startGame } from './game.js';
import { setUpKeys } from './keys.js';
import { openTerminal } from './layout.js';
import { setUpLineEditing } from './line.js';
import { keepForOffline } from './offline.js';
import { statusLine, term } from './screen.js';

// The game's instance is made while the terminal opens. Where index.html says why no game can be
// played (a page opened as a file), none starts.
function start() {
  if (!document.documentElement.classList.contains('without-game')) startGame();
  openTerminal();
  setUpKeys();
  setUpLineEditing();
  keepForOffline();
}

// The game's first screen, in index.html, is painted before anything else runs: where the page's
// files come at once, from its worker, the browser would otherwise run all of this first, as the
// page is parsed. A hidden page paints nothing, and waits for nothing.
if (document.visibilityState === 'visible') requestAnimationFrame(() => setTimeout(start));
else start();

// What the browser tests read that a player sees only as pixels or not at all; the page's
// elements they find by their ids and roles, as a player finds them by sight.
window.timesquizTest = Object.freeze({
  // The terminal's lines down to the cursor's, each without its trailing blanks.
  lines() {
    const buffer = term.buffer.active;
    const lines = [];
    for (let i = 0; i <= buffer.baseY + buffer.cursorY; ++i) {
      lines.push(buffer.getLine(i).translateToString(true));
    }
    return lines;
  },
  status: () => statusLine.textContent,
  terminalFocused: () => document.activeElement === term.textarea,
});
