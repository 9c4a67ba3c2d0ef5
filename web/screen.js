// The page's fixed parts, which own the terminal, the elements around it and the changes due to
// them in the next frame: the terminal, which the game writes to and the player types into, and the
// one way the page says something in its status line.
import { Terminal } from '@xterm/xterm';

// 64 columns hold the game's widest line, the banner's 60; the font is sized to fit them.
export const columns = 64;

export const term = new Terminal({
  cols: columns,
  rows: 30,
  // The game ends its lines with a line feed, which a terminal's driver sends on as a carriage
  // return and a line feed.
  convertEol: true,
  fontFamily: '"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", Consolas, monospace',
  fontSize: 16,
});

// Writes data to the terminal so that it is drawn in the next frame. xterm.js parses a write at
// once only when it is the first since the player's input, and any other at its next task, often
// a frame later and, while the page loads, several; an empty input before it marks it as following
// input.
export function drawNow(data) {
  term.input('', true);
  term.write(data);
}

// The terminal draws each write, and each key typed, in the next frame; the page around it
// follows in the same frame, just after the terminal has drawn. The terminal measures every
// character it has not drawn before, and each measure lays out what has changed on the page
// since the last frame: changed first, the page would be laid out again in the middle of the
// terminal's drawing, and its answers would show later. Each change is due once in a frame
// however often it is asked for: a paste of many lines asks for hundreds of thousands. So a
// change draws what its module holds when the frame comes, not what it held when it was asked.
const due = new Set();

export function inTheFrame(change) {
  if (due.size === 0) {
    requestAnimationFrame(() => {
      const changes = [...due];
      due.clear();
      for (const run of changes) run();
    });
  }
  due.add(change);
}

const byId = (id) => document.getElementById(id);

export const screenBox = document.querySelector('.screen');
export const terminalBox = byId('terminal');
export const focusNote = byId('focus-note');
export const scoreMeter = byId('score');
export const nowQuestion = byId('now-question');
export const nowAnswer = byId('now-answer');
export const statusLine = byId('status');
export const keypad = byId('keypad');
export const stopKey = keypad.querySelector('[data-key="stop"]');
export const newGameButton = byId('new-game');
export const spoken = byId('spoken');
export const keypadToggle = byId('keypad-toggle');
const firstScreen = byId('first-screen');
export const said = byId('said');

// The first screen of index.html gives way to the terminal as the terminal draws the game's own
// writes there, in the same frame: not before, while the terminal that has just opened is still
// empty.
const firstScreenGives = term.onRender(() => {
  if (!term.buffer.active.getLine(0)?.translateToString(true)) return;
  firstScreen.remove();
  firstScreenGives.dispose();
});

// The page's language, as index.html has set it from the browser's; page.css shows the page's
// words in it alone. Names that a screen reader says and no one sees follow it here.
export const inEnglish = document.documentElement.lang === 'en';
if (inEnglish) {
  for (const named of document.querySelectorAll('[data-label-en]')) {
    named.setAttribute('aria-label', named.dataset.labelEn);
  }
}

// A text in both of the page's languages, of which page.css shows the page's own: the Russian,
// then the English, each in a part of its own.
export function inTwo(russian, english) {
  const inRussian = document.createElement('span');
  inRussian.className = 'ru';
  inRussian.textContent = russian;
  const inEnglish = document.createElement('span');
  inEnglish.lang = 'en';
  inEnglish.textContent = english;
  return [inRussian, inEnglish];
}

// The status line: the words, and a folded detail after them if there is one.
export function showStatus(russian, english, detail = null) {
  statusLine.replaceChildren(...inTwo(russian, english), ...(detail ? [detail] : []));
}

// In place of the terminal, when no game can be played: the words, and nothing to type or tap,
// as index.html shows its own words where no game can start; the class hides the rest.
export function showInstead(russian, english) {
  for (const part of [terminalBox, keypad, keypadToggle.parentElement]) part.hidden = true;
  document.documentElement.classList.add('without-game');
  showStatus(russian, english);
}
