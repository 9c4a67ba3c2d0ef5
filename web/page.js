// The page's side of the game: a terminal in cooked mode in front of the game's console, keys on
// the screen for touch, a transcript for screen readers, and a new game whenever one ends. The
// game itself is the C++ program in timesquiz.js, a classic script that defines createQuiz.
import { Terminal } from './xterm.js';

// 64 columns hold the game's widest line, the banner's 60; the font is sized to fit them.
const columns = 64;
const term = new Terminal({
  cols: columns,
  rows: 30,
  // The game ends its lines with a line feed, which a terminal's driver sends on as a carriage
  // return and a line feed.
  convertEol: true,
  fontFamily: '"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", Consolas, monospace',
  fontSize: 16,
});
const screenBox = document.querySelector('.screen');
const terminalBox = document.getElementById('terminal');
term.open(terminalBox);
term.textarea.setAttribute('aria-label', 'Ответ');
// Tab moves the focus on, as everywhere else on a page, so that the keyboard can leave the
// terminal; a blank is typed with the space bar.
term.attachCustomKeyEventHandler((event) => event.key !== 'Tab');

const statusLine = document.getElementById('status');
const newGameButton = document.getElementById('new-game');
const focusNote = document.getElementById('focus-note');
const keypad = document.getElementById('keypad');
const keypadToggle = document.getElementById('keypad-toggle');
const spoken = document.getElementById('spoken');
const encoder = new TextEncoder();

/** @type {?Game} The game being played, or the last one played. */
let game = null;

function showStatus(russian, english) {
  const inEnglish = document.createElement('span');
  inEnglish.lang = 'en';
  inEnglish.textContent = english;
  statusLine.replaceChildren(`${russian} · `, inEnglish);
}

/**
 * The game's input ring as the page sees it in the module's memory. Layout and protocol: see
 * the struct pageInput in quiz/; the game hands over its fields' offsets in openInput.
 * @typedef {object} Ring
 * @property {Int32Array} words  the module's memory, as the 32-bit words the counts are
 * @property {number} changes  the index in words of the count of changes the game sleeps on
 * @property {number} written  the index of the count of bytes put in
 * @property {number} taken  the index of the count of bytes the game has taken
 * @property {number} ended  the index of the flag for the input's end
 * @property {Uint8Array} bytes  the ring itself
 * @property {number} size  the ring's size in bytes
 */

// Moves what waits into the game's input ring, as far as there is room, and wakes the game.
// The ring's counts are unsigned and wrap; its size divides 2^32.
function pump(g) {
  const input = g.input;
  if (!input || g.over || g.roomAwaited) return;
  const words = input.words;
  for (;;) {
    let written = Atomics.load(words, input.written) >>> 0;
    const taken = Atomics.load(words, input.taken) >>> 0;
    let moved = false;
    while (g.next < g.pending.length && ((written - taken) >>> 0) < input.size) {
      input.bytes[written % input.size] = g.pending[g.next++];
      written = (written + 1) >>> 0;
      moved = true;
    }
    if (g.next === g.pending.length) {
      g.pending = [];
      g.next = 0;
    }
    if (moved) Atomics.store(words, input.written, written | 0);
    const ending = g.endRequested && !g.endSent && g.pending.length === 0;
    if (ending) {
      Atomics.store(words, input.ended, 1);
      g.endSent = true;
    }
    if (moved || ending) {
      Atomics.add(words, input.changes, 1);
      Atomics.notify(words, input.changes);
    }
    if (g.pending.length === 0) return;
    // The ring is full: a long paste goes in as the game makes room, which it announces on taken.
    // Firefox before 145 and Safari before 16.4 have no waitAsync, and look again a moment later.
    const wait = Atomics.waitAsync?.(words, input.taken, taken | 0) ??
      { async: true, value: new Promise((resolve) => setTimeout(resolve, 20)) };
    // Not async: the game has taken some since taken was read, so there is room at once.
    if (!wait.async) continue;
    g.roomAwaited = true;
    wait.value.then(() => {
      g.roomAwaited = false;
      pump(g);
    });
    return;
  }
}

function send(g, text) {
  for (const byte of encoder.encode(text)) g.pending.push(byte);
  pump(g);
}

function interrupt(g) {
  if (g.module.interrupt) {
    g.module.interrupt();
  } else {
    g.interruptRequested = true;
  }
}

// One key or pasted character, as a terminal in cooked mode takes it: the line is kept and
// edited here and reaches the game only whole.
function typeChar(g, ch) {
  switch (ch) {
    case '\r':
    case '\n':
      term.write('\r\n');
      send(g, g.line + '\n');
      g.line = '';
      return;
    case '\x7f':
    case '\b':
      if (g.line) {
        g.line = Array.from(g.line).slice(0, -1).join('');
        term.write('\b \b');
      }
      return;
    case '\x03':
      term.write('^C');
      interrupt(g);
      return;
    case '\x04':
      // Within a line it sends the line as it stands; at the start of one it ends the input.
      if (g.line) {
        send(g, g.line);
        g.line = '';
      } else {
        g.endRequested = true;
        pump(g);
      }
      return;
    default:
      if (ch < ' ' && ch !== '\t') return;
      g.line += ch;
      term.write(ch);
  }
}

term.onData((data) => {
  const g = game;
  if (!g || g.over) return;
  // Arrows and function keys send escape sequences, which have no meaning in a line.
  if (data.startsWith('\x1b')) return;
  for (const ch of data) typeChar(g, ch);
});

// Text that comes without a key of its own: a phone's or a tablet's keyboard, dictation, an
// input method that commits a word at once. xterm.js would take some of it and lose the rest
// (in screen-reader mode all of it, and after a keydown of code 229 whatever arrives later than
// its next task), so the page takes all of it here, before xterm sees it, and types it as keys
// are typed. Compositions in progress stay xterm's, which sends the text once it is composed.
terminalBox.addEventListener('keydown', (event) => {
  if (event.keyCode === 229 && !event.isComposing) event.stopPropagation();
}, true);
terminalBox.addEventListener('input', (event) => {
  const type = event.inputType ?? '';
  if (event.isComposing || type === 'insertCompositionText') return;
  event.stopPropagation();
  const textarea = event.target;
  let text = '';
  if (type === 'insertLineBreak' || type === 'insertParagraph') {
    text = '\r';
  } else if (type === 'deleteContentBackward') {
    text = '\x7f';
  } else if (type.startsWith('insert')) {
    text = event.data ?? event.dataTransfer?.getData('text/plain') ?? '';
  }
  textarea.value = '';
  if (text) term.input(text);
}, true);

// What the game writes, said by a screen reader as soon as it is written: each write whole, as
// one announcement, a line to a paragraph, with the banner's frame left out. The region is
// polite: a verdict and the next question come a moment apart, and an assertive region would
// cut the verdict off with the question; a polite one says both in turn, and, with nothing else
// to say while the player thinks, says the question at once.
const frameCharacters = /[\u2500-\u257f]/g;

function speak(g, bytes) {
  const lines = g.decoder.decode(bytes, { stream: true }).split('\n')
    .map((line) => line.replace(frameCharacters, ' ').replace(/\s+/g, ' ').trim())
    .filter((line) => line);
  if (lines.length === 0) return;
  const said = document.createElement('div');
  for (const line of lines) {
    const paragraph = document.createElement('p');
    paragraph.textContent = line;
    said.append(paragraph);
  }
  spoken.append(said);
}

// Keys on the screen for touch, shown where the pointer is a finger and on request. A tap on a
// key leaves the focus where it was, so that it does not bring up the system's keyboard, and
// types through the same line editing as a key of a keyboard.
const keyChars = { erase: '\x7f', enter: '\r', stop: '\x03' };
let keypadShown = false;

function showKeypad(shown) {
  keypadShown = shown;
  keypad.hidden = !shown;
  keypadToggle.setAttribute('aria-pressed', String(shown));
  fitTerminal();
  noteFocus();
}

keypad.addEventListener('mousedown', (event) => event.preventDefault());
keypad.addEventListener('click', (event) => {
  const key = event.target.closest('button')?.dataset.key;
  const g = game;
  if (!key || !g || g.over) return;
  if (key === 'stop') g.stoppedByKeypad = true;
  typeChar(g, keyChars[key] ?? key);
});
keypadToggle.addEventListener('click', () => showKeypad(!keypadShown));
const coarsePointer = window.matchMedia('(pointer: coarse)');
coarsePointer.addEventListener('change', () => showKeypad(coarsePointer.matches));

// Without the focus in the terminal, typed keys would go nowhere; the page says so over the
// terminal, and a tap there, or a typed key, brings the focus back. With the keys on the screen
// the terminal's focus is not needed, and not asked for.
function gameListens() {
  return game !== null && !game.over;
}

function noteFocus() {
  const lost = gameListens() && !keypadShown && document.activeElement !== term.textarea;
  focusNote.hidden = !lost;
  screenBox.classList.toggle('unfocused', lost);
}

document.addEventListener('focusin', noteFocus);
document.addEventListener('focusout', () => setTimeout(noteFocus));
focusNote.addEventListener('click', () => term.focus());

const keyNames = { Enter: '\r', Backspace: '\x7f' };
document.addEventListener('keydown', (event) => {
  if (!gameListens() || event.defaultPrevented || terminalBox.contains(event.target)) return;
  if (event.ctrlKey || event.altKey || event.metaKey || event.isComposing) return;
  // A button or the help's summary keeps Enter, Backspace and the space bar for itself.
  const onNothing = event.target === document.body || event.target === focusNote;
  let ch = '';
  if (event.key.length === 1 && event.key !== ' ') ch = event.key;
  else if (onNothing && keyNames[event.key]) ch = keyNames[event.key];
  if (!ch) return;
  event.preventDefault();
  term.focus();
  typeChar(game, ch);
});

// Sizes the terminal's font so that its columns fit the width, and its rows so that it and what
// a game needs under it fit the height.
function fitTerminal() {
  const mainStyle = getComputedStyle(screenBox.parentElement);
  const boxStyle = getComputedStyle(terminalBox);
  // On a phone held sideways the keys stand beside the terminal (page.css).
  const keysBeside = keypadShown && mainStyle.display === 'grid';
  const besideWidth = keysBeside ?
    keypad.getBoundingClientRect().width + parseFloat(mainStyle.columnGap) : 0;
  const room = screenBox.parentElement.clientWidth - parseFloat(mainStyle.paddingLeft) -
    parseFloat(mainStyle.paddingRight) - parseFloat(boxStyle.paddingLeft) -
    parseFloat(boxStyle.paddingRight) - besideWidth;
  const screen = terminalBox.querySelector('.xterm-screen');
  const perPoint = screen.getBoundingClientRect().width / term.options.fontSize;
  let size = Math.min(20, Math.floor((room / perPoint) * 4) / 4);
  term.options.fontSize = size;
  while (size > 6 && screen.getBoundingClientRect().width > room) {
    size -= 0.25;
    term.options.fontSize = size;
  }
  const rowHeight = screen.getBoundingClientRect().height / term.rows;
  // Without the keys on the screen their toggle stays in view too, so that reaching it with
  // Tab does not scroll the terminal's top away.
  let last = keypadToggle.parentElement;
  if (keysBeside) last = statusLine;
  else if (keypadShown) last = keypad;
  const under = last.getBoundingClientRect().bottom - terminalBox.getBoundingClientRect().bottom;
  const top = terminalBox.getBoundingClientRect().top + window.scrollY +
    parseFloat(boxStyle.paddingTop) + parseFloat(boxStyle.paddingBottom);
  const rows = Math.floor((window.innerHeight - top - under - 8) / rowHeight);
  term.resize(columns, Math.max(12, Math.min(30, rows)));
}

let fitDue = false;
window.addEventListener('resize', () => {
  if (fitDue) return;
  fitDue = true;
  requestAnimationFrame(() => {
    fitDue = false;
    fitTerminal();
  });
});

// Ends the page's side of game g, says why in words, with the exit status as a detail, and
// offers a new game with the focus on its button.
function gameOver(g, russian, english, status) {
  g.over = true;
  // A wait for room in the ring would hold on to the ended game's memory.
  if (g.roomAwaited) Atomics.notify(g.input.words, g.input.taken);
  showStatus(russian, english);
  if (status !== undefined) {
    const detail = document.createElement('small');
    detail.textContent = ` (код выхода ${status} · `;
    const inEnglish = document.createElement('span');
    inEnglish.lang = 'en';
    inEnglish.textContent = `exit status ${status}`;
    detail.append(inEnglish, ')');
    statusLine.append(detail);
  }
  newGameButton.hidden = false;
  newGameButton.focus();
  noteFocus();
}

function exitWords(g, status) {
  if (status === 0) {
    return ['Вы выиграли! Кнопка «Новая игра» начинает новую.',
      'You won! The New game button starts another one.'];
  }
  if (status === 2 && g.stoppedByKeypad) {
    return ['Игра остановлена кнопкой «Стоп».', 'The game was stopped with the Stop key.'];
  }
  if (status === 2) {
    return ['Игра остановлена клавишами Ctrl+C.', 'The game was stopped with Ctrl+C.'];
  }
  if (status === 1) {
    return ['Ввод закончился (Ctrl+D), и игра остановилась.',
      'The input ended (Ctrl+D), so the game stopped.'];
  }
  return ['Игра окончена.', 'The game is over.'];
}

function startGame() {
  newGameButton.hidden = true;
  term.reset();
  spoken.replaceChildren();
  if (!keypadShown) term.focus();
  /**
   * One game, from its start to its module's exit; a new game is a new record.
   * @typedef {object} Game
   * @property {number[]} pending  bytes the player has sent that are not in the ring yet
   * @property {number} next  the first of pending still to go in
   * @property {boolean} roomAwaited  pending waits for the game to make room in the ring
   * @property {string} line  the line being typed, which the game gets only whole
   * @property {boolean} endRequested  Ctrl+D at the start of a line: the input ends after pending
   * @property {boolean} endSent  the ring says the input has ended
   * @property {boolean} interruptRequested  Ctrl+C came before the module could take it
   * @property {boolean} stoppedByKeypad  the stop key on the screen, not Ctrl+C, ended it
   * @property {boolean} over  the module has exited or aborted; nothing more reaches it
   * @property {?Ring} input  the module's input ring, once the module has opened it
   * @property {TextDecoder} decoder  the game's writes as text, for the live region
   * @property {object} module  the Emscripten module: the page's calls for it, and its runtime
   *   (createQuiz fills in the same object)
   */
  /** @type {Game} */
  const g = {
    pending: [],
    next: 0,
    roomAwaited: false,
    line: '',
    endRequested: false,
    endSent: false,
    interruptRequested: false,
    stoppedByKeypad: false,
    over: false,
    input: null,
    decoder: new TextDecoder(),
    module: {
      writeTerminal: (bytes) => {
        term.write(bytes);
        speak(g, bytes);
      },
      // Offsets into the module's memory, from setUpConsole.
      openInput: (ring) => {
        g.input = {
          words: new Int32Array(ring.buffer),
          changes: ring.changes / 4,
          written: ring.written / 4,
          taken: ring.taken / 4,
          ended: ring.ended / 4,
          bytes: new Uint8Array(ring.buffer, ring.bytes, ring.size),
          size: ring.size,
        };
        statusLine.textContent = '';
        if (g.interruptRequested) interrupt(g);
        pump(g);
      },
      onExit: (status) => gameOver(g, ...exitWords(g, status), status),
      onAbort: () => gameOver(g, 'Игра остановилась из-за ошибки.',
        'The game stopped on an error.'),
      // After an exit the runtime would throw to stop its caller; here nothing is left to stop.
      quit: () => {},
    },
  };
  game = g;
  noteFocus();
  showStatus('Загрузка…', 'Loading…');
  createQuiz(g.module);
}

showKeypad(coarsePointer.matches);
newGameButton.addEventListener('click', startGame);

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
  // The workers running the current game's threads, as Emscripten's runtime lists them.
  threads: () => game?.module.PThread?.runningWorkers.length ?? 0,
  terminalFocused: () => document.activeElement === term.textarea,
});

// The page's own service worker, sw.js, keeps the page's files for a game without a network and,
// where the host does not send the two headers that the game's threads need, sends them itself:
// a page opened before the worker was there loads once more through it. A mark for the tab keeps
// that to once, so that a browser that will not isolate the page is not reloaded without end.
const reloadMark = 'timesquiz-reloaded-for-worker';

function markedForReload() {
  try {
    return sessionStorage.getItem(reloadMark) !== null;
  } catch {
    return true;
  }
}

function markForReload(marked) {
  try {
    if (marked) {
      sessionStorage.setItem(reloadMark, '');
    } else {
      sessionStorage.removeItem(reloadMark);
    }
  } catch {
    // Without storage for the tab there is no worker either.
  }
}

// In place of the terminal, which stays empty without the game: the Russian, and the English
// on a line of its own.
function showInstead(russian, english) {
  terminalBox.hidden = true;
  const inEnglish = document.createElement('span');
  inEnglish.lang = 'en';
  inEnglish.textContent = english;
  statusLine.replaceChildren(russian, document.createElement('br'), inEnglish);
}

function cannotIsolate() {
  if (!window.isSecureContext) {
    showInstead(
      'Игра работает только на странице, открытой по https:// (или по http://localhost на этом ' +
        'же компьютере): откройте её по такому адресу.',
      'The game runs only on a page opened over https:// (or over http://localhost on this ' +
        'computer): open it at such an address.',
    );
    return;
  }
  showInstead(
    'Этот браузер не дал игре общую память (SharedArrayBuffer). Откройте страницу в новом ' +
      'Chrome, Edge, Firefox или Safari; или пусть сервер отдаёт её с заголовками ' +
      'Cross-Origin-Opener-Policy: same-origin и Cross-Origin-Embedder-Policy: require-corp.',
    'This browser did not give the game shared memory (SharedArrayBuffer). Open the page in a ' +
      'recent Chrome, Edge, Firefox or Safari, or have the server send it with the headers ' +
      'Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp.',
  );
}

if (window.crossOriginIsolated) {
  markForReload(false);
  startGame();
  // A visit is also when a new build is looked for, at once rather than when the browser would.
  navigator.serviceWorker?.register('sw.js')
    .then((registration) => registration.update())
    .catch(() => {});
} else if (location.protocol === 'file:') {
  // A page opened as a file is told how to open it by index.html, as most browsers run no module
  // from a file.
} else if (navigator.serviceWorker && !markedForReload()) {
  showStatus('Загрузка…', 'Loading…');
  navigator.serviceWorker.register('sw.js')
    .then(() => navigator.serviceWorker.ready)
    .then(() => {
      markForReload(true);
      location.reload();
    })
    .catch(cannotIsolate);
} else {
  cannotIsolate();
}
