// The game's start and its console, which own the game record: the game being played, to its end.
// Each game is a new instance of the C++ program in timesquiz.js (a classic script that defines
// createQuiz), which runs on the page's own thread and gives it back whenever it waits for input;
// what it writes, what it reads, and how it ends. It says whenever a game starts, first reads, is
// won or ends with the event gameChange on the document.
import { showScore } from './score.js';
import { drawNow, inTwo, showInstead, showStatus, statusLine, term } from './screen.js';
import { clearTranscript, endTranscript, forgetSaid, transcribe } from './transcript.js';

/**
 * One game, from its start to its end; a new game is a new record, and a new module.
 * @typedef {object} Game
 * @property {number[]} pending  bytes the player has sent that the game has not taken yet
 * @property {number} next  the first of pending still to be taken
 * @property {?function(): void} wake  ends the game's wait for input, while it waits
 * @property {boolean} endRequested  Ctrl+D at the start of a line: the input ends after pending
 * @property {boolean} running  the game's main has been called
 * @property {boolean} reading  the game has asked for input: what it shows first is written
 * @property {boolean} won  the score has reached the goal: only the last Enter is left to play
 * @property {boolean} over  the game has ended, or could not start; nothing more reaches it
 * @property {TextDecoder} decoder  the game's writes as text
 * @property {object} module  the Emscripten module: the page's calls for it, and its runtime
 *   (createQuiz fills in the same object)
 */

/** @type {?Game} The game being played, or the last one played. */
let game = null;

export const currentGame = () => game;

export const gameListens = () => game !== null && !game.over;

const announce = () => document.dispatchEvent(new Event('gameChange'));

const encoder = new TextEncoder();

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

export function send(g, text) {
  forgetSaid();
  for (const byte of encoder.encode(text)) g.pending.push(byte);
  wakeGame(g);
}

// The input ends once the game has taken what was sent before.
export function endInput(g) {
  g.endRequested = true;
  wakeGame(g);
}

function exitWords(status) {
  if (status === 0) return ['Вы выиграли!', 'You won!'];
  if (status === 2) return ['Игра остановлена клавишами Ctrl+C.', 'Stopped with Ctrl+C.'];
  if (status === 1) return ['Ввод закончился (Ctrl+D).', 'The input ended (Ctrl+D).'];
  return ['Игра окончена.', 'The game is over.'];
}

// Ends the page's side of game g and says why in a few words, with the exit status, when there
// is one, as a folded detail.
function gameOver(g, [russian, english], status = null) {
  g.over = true;
  let detail = null;
  if (status !== null) {
    detail = document.createElement('details');
    const summary = document.createElement('summary');
    summary.append(...inTwo('Подробнее', 'Details'));
    detail.append(summary, ...inTwo(`код выхода ${status}`, `exit status ${status}`));
  }
  endTranscript();
  showStatus(russian, english, detail);
  announce();
}

// The interrupt ends the game at once, as the system ends a process: the game is waiting for
// input, or not yet running, whenever the page runs, and it is dropped there, its wait never
// answered and its module left to the garbage collector. byKeypad says that it is the stop key on
// the screen rather than Ctrl+C.
export function interrupt(g, { byKeypad = false } = {}) {
  const words = byKeypad ? ['Игра остановлена кнопкой «Стоп».', 'Stopped with the Stop key.'] :
    exitWords(2);
  gameOver(g, words, 2);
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
  announce();
}

// The game's code, compiled once for every game. index.html starts that at the first paint; where
// it could not (a browser without streaming compilation, or a host that does not serve the file
// as WebAssembly), it is fetched and compiled here. A page of an opaque origin, in a frame
// sandboxed without allow-same-origin, can fetch none of its files from a host that sends no CORS
// headers, and takes the code from a classic script instead, which loads across origins.
let code = null;

// The worker that answered the page's load, if any. A new build's worker that has taken the page
// over since answers with that build's files, which the old build's script must not run: the
// code is then loaded again with the page, whole. A page of an opaque origin may not even ask.
function pageWorker() {
  try {
    return navigator.serviceWorker?.controller ?? null;
  } catch {
    return null;
  }
}
const loadedWith = pageWorker();

function fetchedCode() {
  return fetch('timesquiz.wasm', { credentials: 'same-origin' }).then((response) => {
    if (!response.ok) throw new Error(`timesquiz.wasm: ${response.status}`);
    return response.arrayBuffer();
  });
}

function codeOfScript() {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'timesquiz-code.js';
    script.onload = () => {
      const hex = globalThis.quizCodeHex;
      const bytes = new Uint8Array(hex.length / 2);
      for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
      resolve(bytes);
    };
    script.onerror = () => reject(new Error('timesquiz-code.js did not load'));
    document.head.append(script);
  });
}

function gameCode() {
  if (code) return code;
  const bytes = self.origin === 'null' ? codeOfScript : fetchedCode;
  code = (globalThis.quizCode ?? Promise.reject(new Error('not started'))).catch(() => {
    if (pageWorker() === loadedWith) return bytes().then((got) => WebAssembly.compile(got));
    // The game starts on the page loaded again.
    location.reload();
    return new Promise(() => {});
  });
  // A failure is tried again at the next game.
  code.catch(() => {
    code = null;
  });
  return code;
}

// The game's calls on the page, on the module object that createQuiz fills in, and the game's
// code for it to make its instance of.
function consoleOf(g) {
  return {
    instantiateWasm: (imports, receive) => {
      gameCode().then((compiled) => WebAssembly.instantiate(compiled, imports)).then(receive)
        .catch((error) => cannotStart(g, error));
      return {};
    },
    writeTerminal: (bytes) => {
      drawNow(bytes);
      transcribe(g.decoder.decode(bytes, { stream: true }));
    },
    scoreIs: (score, goal) => {
      showScore(score, goal);
      if (!g.won && goal > 0 && score >= goal) {
        g.won = true;
        announce();
      }
    },
    takeInput: () => {
      if (!g.reading) {
        g.reading = true;
        announce();
      }
      return takeInput(g);
    },
    inputArrives: () => inputArrives(g),
    onAbort: (what) => {
      if (!g.running) {
        cannotStart(g, what);
      } else if (!g.over) {
        gameOver(g, ['Игра остановилась из-за ошибки.', 'The game stopped on an error.']);
      }
    },
  };
}

export function startGame() {
  term.reset();
  // Reverse wraparound, which a reset turns off: a Backspace at the start of a row that the line
  // wrapped onto goes back to the end of the row before, as the line editing's erasing needs.
  term.write('\x1b[?45h');
  clearTranscript();
  /** @type {Game} */
  const g = {
    pending: [],
    next: 0,
    wake: null,
    endRequested: false,
    running: false,
    reading: false,
    won: false,
    over: false,
    decoder: new TextDecoder(),
    module: {},
  };
  g.module = consoleOf(g);
  game = g;
  // The meter waits, empty, until the new game tells its score.
  showScore(0, 0);
  showStatus('Загрузка…', 'Loading…');
  announce();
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
      if (!g.over) gameOver(g, exitWords(status), status);
    });
  }).catch((error) => {
    if (!g.running) cannotStart(g, error);
  });
}
