// The page's side of the game: a terminal in cooked mode in front of the game's console, keys on
// the screen for touch, a transcript for screen readers, and a new game whenever one ends. The
// game itself is the C++ program in timesquiz.js, a classic script that defines createQuiz; it runs
// on the page's own thread and gives it back whenever it waits for input.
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

// Hands the game what the player has sent: the game takes it a byte at a time, and waits for
// more, giving the page's thread back, when there is none.
function takeInput(g) {
  if (g.next < g.pending.length) {
    const byte = g.pending[g.next++];
    if (g.next === g.pending.length) {
      g.pending = [];
      g.next = 0;
    }
    return byte;
  }
  return g.endRequested ? -1 : -2;
}

function inputArrives(g) {
  return new Promise((resolve) => {
    g.wake = resolve;
  });
}

function wakeGame(g) {
  const wake = g.wake;
  g.wake = null;
  wake?.();
}

function send(g, text) {
  for (const byte of encoder.encode(text)) g.pending.push(byte);
  wakeGame(g);
}

// The interrupt ends the game at once, as the system ends a process: the game is waiting for
// input, or not yet running, whenever the page runs, and it is dropped there, its wait never
// answered and its module left to the garbage collector.
function interrupt(g) {
  gameOver(g, ...exitWords(g, 2), 2);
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
        wakeGame(g);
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
  // Without a game, no keys either.
  keypadShown = shown && !terminalBox.hidden;
  keypad.hidden = !keypadShown;
  keypadToggle.setAttribute('aria-pressed', String(keypadShown));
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
  if (terminalBox.hidden) return;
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

// In place of the terminal, when no game can be played: the Russian, and the English on a line of
// its own; no keys to tap.
function showInstead(russian, english) {
  terminalBox.hidden = true;
  showKeypad(false);
  keypadToggle.parentElement.hidden = true;
  const inEnglish = document.createElement('span');
  inEnglish.lang = 'en';
  inEnglish.textContent = english;
  statusLine.replaceChildren(russian, document.createElement('br'), inEnglish);
}

// Whatever keeps a game from starting (no WebAssembly, a file that would not load, an error while
// the program starts) ends here, in words.
function cannotStart(g, error) {
  if (g.over) return;
  g.over = true;
  console.error('the game could not start:', error);
  showInstead(
    'Игра не запустилась: не загрузился один из её файлов, или браузер не умеет WebAssembly. ' +
      'Проверьте подключение к сети и обновите страницу; если это не поможет, откройте её в ' +
      'новом Chrome, Edge, Firefox или Safari.',
    'The game did not start: one of its files did not load, or this browser cannot run ' +
      'WebAssembly. Check the network connection and reload the page; if that does not help, ' +
      'open it in a recent Chrome, Edge, Firefox or Safari.',
  );
}

function startGame() {
  newGameButton.hidden = true;
  term.reset();
  spoken.replaceChildren();
  if (!keypadShown) term.focus();
  /**
   * One game, from its start to its end; a new game is a new record, and a new module.
   * @typedef {object} Game
   * @property {number[]} pending  bytes the player has sent that the game has not taken yet
   * @property {number} next  the first of pending still to be taken
   * @property {?function(): void} wake  ends the game's wait for input, while it waits
   * @property {string} line  the line being typed, which the game gets only whole
   * @property {boolean} endRequested  Ctrl+D at the start of a line: the input ends after pending
   * @property {boolean} stoppedByKeypad  the stop key on the screen, not Ctrl+C, ended it
   * @property {boolean} running  the game's main has been called
   * @property {boolean} over  the game has ended, or could not start; nothing more reaches it
   * @property {TextDecoder} decoder  the game's writes as text, for the live region
   * @property {object} module  the Emscripten module: the page's calls for it, and its runtime
   *   (createQuiz fills in the same object)
   */
  /** @type {Game} */
  const g = {
    pending: [],
    next: 0,
    wake: null,
    line: '',
    endRequested: false,
    stoppedByKeypad: false,
    running: false,
    over: false,
    decoder: new TextDecoder(),
    module: {
      writeTerminal: (bytes) => {
        term.write(bytes);
        speak(g, bytes);
      },
      takeInput: () => takeInput(g),
      inputArrives: () => inputArrives(g),
      onAbort: (what) => {
        if (!g.running) {
          cannotStart(g, what);
        } else if (!g.over) {
          gameOver(g, 'Игра остановилась из-за ошибки.', 'The game stopped on an error.');
        }
      },
    },
  };
  game = g;
  noteFocus();
  showStatus('Загрузка…', 'Loading…');
  let made;
  try {
    made = createQuiz(g.module);
  } catch (error) {
    cannotStart(g, error);
    return;
  }
  made.then((module) => {
    if (g.over) return undefined;
    g.running = true;
    statusLine.textContent = '';
    return module.ccall('main', 'number', [], [], { async: true }).then((status) => {
      if (!g.over) gameOver(g, ...exitWords(g, status), status);
    });
  }).catch((error) => {
    if (!g.running) cannotStart(g, error);
  });
}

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
  terminalFocused: () => document.activeElement === term.textarea,
});

// The page's own service worker, sw.js, keeps the page's files for a game without a network. It
// is started once the page has everything it loads, so that its own loads and start-up do not
// hold up the game's; whether the game started or not. A visit is also when a new build is looked
// for, at once rather than when the browser would.
window.addEventListener('load', () => {
  navigator.serviceWorker?.register('sw.js')
    .then((registration) => registration.update())
    .catch(() => {});
});

// The game is asked for first, so that it is fetched and compiled while the terminal opens, the
// longest step of the page's own. A page opened as a file is told how to open it by index.html, as
// most browsers run no module from a file.
if (location.protocol !== 'file:') startGame();
term.open(terminalBox);
term.textarea.setAttribute('aria-label', 'Ответ');
// Tab moves the focus on, as everywhere else on a page, so that the keyboard can leave the
// terminal; a blank is typed with the space bar.
term.attachCustomKeyEventHandler((event) => event.key !== 'Tab');
showKeypad(coarsePointer.matches);
if (!keypadShown) term.focus();
