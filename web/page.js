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
const stopKey = keypad.querySelector('[data-key="stop"]');
const spoken = document.getElementById('spoken');
const scoreMeter = document.getElementById('score');
const nowQuestion = document.getElementById('now-question');
const nowAnswer = document.getElementById('now-answer');
const encoder = new TextEncoder();

/** @type {?Game} The game being played, or the last one played. */
let game = null;

// The one way the page says something in its status line: the Russian words, the English on a
// line of their own, and a folded detail after them if there is one.
function showStatus(russian, english, detail = null) {
  const inRussian = document.createElement('span');
  inRussian.textContent = russian;
  const inEnglish = document.createElement('span');
  inEnglish.lang = 'en';
  inEnglish.textContent = english;
  statusLine.replaceChildren(inRussian, inEnglish, ...(detail ? [detail] : []));
}

// The scoring, as the game hands it over when it starts (its console's goalIs and gradeIs): the
// page shows the score as the game counts it, from the verdicts the game writes.
const scoring = { goal: 0, wrongPoints: 0, wrongVerdict: '', grades: new Map() };

// Until the game has said what the goal is, the meter keeps its place on the page, empty.
function showScore(score) {
  const known = scoring.goal > 0;
  scoreMeter.classList.toggle('unknown', !known);
  if (!known) return;
  // Below zero, and past the goal, the bar stays at its end; the number says how far.
  const shown = Math.max(0, Math.min(score, scoring.goal));
  scoreMeter.setAttribute('aria-valuemax', String(scoring.goal));
  scoreMeter.setAttribute('aria-valuenow', String(shown));
  scoreMeter.setAttribute('aria-valuetext', `${score} из ${scoring.goal}`);
  scoreMeter.querySelector('.fill').style.width = `${(shown / scoring.goal) * 100}%`;
  scoreMeter.querySelector('.points').textContent = `${score} / ${scoring.goal}`;
  scoreMeter.classList.toggle('below', score < 0);
}

// What the game has just written: the score after a verdict, and the line the player answers on,
// the question, which a phone shows large, with what the player types after it. A line the game
// has ended is not one to answer on.
function follow(g, text) {
  if (scoring.grades.has(text)) {
    g.score += scoring.grades.get(text);
  } else if (scoring.wrongVerdict && text.startsWith(scoring.wrongVerdict)) {
    g.score += scoring.wrongPoints;
  }
  showScore(g.score);
  g.openLine = (g.openLine + text).split('\n').at(-1);
  nowQuestion.textContent = g.openLine.trim();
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
// edited here and reaches the game only whole. The line as it stands is also the answer shown,
// and said, after the large question.
function typeChar(g, ch) {
  editLine(g, ch);
  nowAnswer.textContent = g.line;
}

function editLine(g, ch) {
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

function speak(text) {
  const lines = text.split('\n')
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
  // The toggle says what a tap on it does.
  const inEnglish = document.createElement('span');
  inEnglish.lang = 'en';
  inEnglish.textContent = keypadShown ? 'Hide keys' : 'Show keys';
  keypadToggle.replaceChildren(keypadShown ? 'Спрятать кнопки · ' : 'Показать кнопки · ',
    inEnglish);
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
  term.options.fontSize = wholeRows(size);
  const rowHeight = screen.getBoundingClientRect().height / term.rows;
  // Without the keys on the screen their toggle stays in view too, so that reaching it with
  // Tab does not scroll the terminal's top away.
  let last = keypadToggle.parentElement;
  if (keysBeside) last = statusLine.parentElement;
  else if (keypadShown) last = keypad;
  const under = last.getBoundingClientRect().bottom - terminalBox.getBoundingClientRect().bottom;
  const top = terminalBox.getBoundingClientRect().top + window.scrollY +
    parseFloat(boxStyle.paddingTop) + parseFloat(boxStyle.paddingBottom);
  const rows = Math.floor((window.innerHeight - top - under - 8) / rowHeight);
  term.resize(columns, Math.max(12, Math.min(30, rows)));
}

// The frame's lines join from row to row only where a row is as tall as the font's glyphs. The
// terminal makes each row the font's height as the browser measures it, rounded up to whole device
// pixels, and Firefox rounds that measure up to whole pixels too; what was added shows as a gap
// between the rows. So the font is brought down, by less than a pixel, to a size whose rows come
// out as tall as its glyphs, taken from the font's height at a size where rounding is lost.
const metrics = document.createElement('canvas').getContext('2d');

function fontHeight(size) {
  metrics.font = `${size}px ${term.options.fontFamily}`;
  const measured = metrics.measureText('W');
  return measured.fontBoundingBoxAscent + measured.fontBoundingBoxDescent;
}

function wholeRows(size) {
  const pixelRatio = window.devicePixelRatio || 1;
  const perPoint = fontHeight(1000) / 1000;
  if (!(perPoint > 0)) return size;
  let best = size;
  let bestGap = Infinity;
  for (let step = 0; step < 20 && bestGap > 0.1; ++step) {
    const candidate = size - step * 0.05;
    const row = Math.ceil(fontHeight(candidate) * pixelRatio - 1e-6) / pixelRatio;
    const gap = row - candidate * perPoint;
    if (gap < bestGap) {
      best = candidate;
      bestGap = gap;
    }
  }
  return best;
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

// Ends the page's side of game g, says why in a few words, with the exit status as a folded
// detail, and offers a new game in the place of the stop key, with the focus on it; the keys for
// answers stay where they are, plainly out of use.
function gameOver(g, russian, english, status) {
  g.over = true;
  let detail = null;
  if (status !== undefined) {
    detail = document.createElement('details');
    const summary = document.createElement('summary');
    summary.textContent = 'Подробнее · Details';
    detail.append(summary, `код выхода ${status} · exit status ${status}`);
  }
  showStatus(russian, english, detail);
  showKeysInUse(false);
  newGameButton.focus();
  noteFocus();
}

function showKeysInUse(inUse) {
  for (const key of keypad.querySelectorAll('.keys button')) key.disabled = !inUse;
  stopKey.hidden = !inUse;
  newGameButton.hidden = inUse;
}

function exitWords(g, status) {
  if (status === 0) return ['Вы выиграли!', 'You won!'];
  if (status === 2 && g.stoppedByKeypad) {
    return ['Игра остановлена кнопкой «Стоп».', 'Stopped with the Stop key.'];
  }
  if (status === 2) return ['Игра остановлена клавишами Ctrl+C.', 'Stopped with Ctrl+C.'];
  if (status === 1) return ['Ввод закончился (Ctrl+D).', 'The input ended (Ctrl+D).'];
  return ['Игра окончена.', 'The game is over.'];
}

// In place of the terminal, when no game can be played: the Russian, and the English on a line of
// its own; no keys to tap.
function showInstead(russian, english) {
  terminalBox.hidden = true;
  scoreMeter.hidden = true;
  showKeypad(false);
  keypadToggle.parentElement.hidden = true;
  showStatus(russian, english);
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
  showKeysInUse(true);
  term.reset();
  spoken.replaceChildren();
  nowQuestion.textContent = '';
  nowAnswer.textContent = '';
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
   * @property {TextDecoder} decoder  the game's writes as text
   * @property {number} score  the score as the verdicts written so far make it
   * @property {string} openLine  what the game has written since its last line end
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
    score: 0,
    openLine: '',
    module: {
      writeTerminal: (bytes) => {
        term.write(bytes);
        const text = g.decoder.decode(bytes, { stream: true });
        speak(text);
        follow(g, text);
      },
      goalIs: (goal, wrongPoints, wrongVerdict) => {
        Object.assign(scoring, { goal, wrongPoints, wrongVerdict });
        showScore(g.score);
      },
      gradeIs: (word, points) => scoring.grades.set(word, points),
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
