// The page's side of the game: a terminal in cooked mode in front of the game's console, and a
// new game whenever one ends. The game itself is the C++ program in timesquiz.js.
'use strict';

// 64 columns hold the game's widest line, the banner's 60, and fit a tablet's width.
const term = new Terminal({
  cols: 64,
  rows: 30,
  // The game ends its lines with a line feed, which a terminal's driver sends on as a carriage
  // return and a line feed.
  convertEol: true,
  screenReaderMode: true,
  fontFamily: '"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", Consolas, monospace',
  fontSize: 16,
});
term.open(document.getElementById('terminal'));
// Tab moves the focus on, as everywhere else on a page, so that the keyboard can leave the
// terminal; a blank is typed with the space bar.
term.attachCustomKeyEventHandler((event) => event.key !== 'Tab');

const statusLine = document.getElementById('status');
const newGameButton = document.getElementById('new-game');
const encoder = new TextEncoder();

// The game being played: its module, the input it opened, the line being typed, and what the
// player has sent that does not fit in the input yet.
let game = null;

function showStatus(russian, english) {
  const inEnglish = document.createElement('span');
  inEnglish.lang = 'en';
  inEnglish.textContent = english;
  statusLine.replaceChildren(`${russian} · `, inEnglish);
}

// Moves what waits into the game's input ring, as far as there is room, and wakes the game.
// The ring's counts are unsigned and wrap; its size divides 2^32.
function pump(g) {
  const input = g.input;
  if (!input || g.over) return;
  const words = input.words;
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
  // The game makes room as it reads; a long paste goes in as it does.
  if (g.pending.length > 0 && !g.pumpDue) {
    g.pumpDue = true;
    setTimeout(() => {
      g.pumpDue = false;
      pump(g);
    }, 20);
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

// Ends the page's side of game g, says why, and offers a new game with the focus on its button.
function gameOver(g, russian, english) {
  g.over = true;
  showStatus(russian, english);
  newGameButton.hidden = false;
  newGameButton.focus();
}

function startGame() {
  newGameButton.hidden = true;
  term.reset();
  term.focus();
  const g = {
    pending: [],
    next: 0,
    pumpDue: false,
    line: '',
    endRequested: false,
    endSent: false,
    interruptRequested: false,
    over: false,
    input: null,
  };
  g.module = {
    writeTerminal: (bytes) => term.write(bytes),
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
    onExit: (status) => gameOver(g,
      `Игра окончена, код выхода ${status}. Кнопка ниже начинает новую.`,
      `The game is over, exit status ${status}. The button below starts a new one.`),
    onAbort: () => gameOver(g, 'Игра остановилась из-за ошибки.', 'The game stopped on an error.'),
    // After an exit the runtime would throw to stop its caller; here nothing is left to stop.
    quit: () => {},
  };
  game = g;
  showStatus('Загрузка…', 'Loading…');
  createQuiz(g.module);
}

newGameButton.addEventListener('click', startGame);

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
// on a line of its own; a command between backquotes is kept on one line.
function showInstead(russian, english) {
  document.getElementById('terminal').hidden = true;
  const inEnglish = document.createElement('span');
  inEnglish.lang = 'en';
  const words = (text) => text.split('`').map((part, i) => {
    if (i % 2 === 0) return part;
    const command = document.createElement('code');
    command.textContent = part;
    command.style.whiteSpace = 'nowrap';
    return command;
  });
  inEnglish.append(...words(english));
  statusLine.replaceChildren(...words(russian), document.createElement('br'), inEnglish);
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
  showInstead(
    'Страница открыта как файл, а игре нужен веб-сервер. Выложите папку страницы на любой ' +
      'хостинг (например, GitHub Pages) и откройте её адрес; или запустите в этой папке ' +
      '`python3 -m http.server` и откройте в браузере `http://localhost:8000`.',
    'This page was opened as a file, and the game needs a web server. Put the page\'s folder ' +
      'on any static host (GitHub Pages, for one) and open its address, or run ' +
      '`python3 -m http.server` in this folder and open `http://localhost:8000` in the browser.',
  );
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
