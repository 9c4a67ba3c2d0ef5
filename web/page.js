// The page's start: the game asked for first, then the terminal opened in front of it, with the
// keys and the line editing around it, the service worker for offline play, and the hook the
// browser tests read. The modules, each by what it owns: screen.js the terminal and the page's
// elements, game.js the game and its console, line.js line editing and input capture,
// transcript.js what the game writes read for people, keys.js the keys, layout and focus,
// offline.js the service worker. The build bundles them, with the terminal, into the page's one
// page.js, a classic script.
import { startGame } from './game.js';
import { openTerminal } from './keys.js';
import { setUpLineEditing } from './line.js';
import { keepForOffline } from './offline.js';
import { statusLine, term } from './screen.js';

// The game's instance is made while the terminal opens. A page opened as a file is told how
// to open it by index.html, and starts no game.
function start() {
  if (location.protocol !== 'file:') startGame();
  openTerminal();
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
