// Keys, layout and focus: the keys on the screen and their toggle, the new-game button in the stop
// key's place, the terminal sized to the window, and the note that says the keyboard has left
// the game.
import { currentGame, gameListens, startGame } from './game.js';
import { tapKey } from './line.js';
import {
  columns, focusNote, inEnglish, inTwo, keypad, keypadToggle, newGameButton, said, screenBox,
  statusLine, stopKey, term, terminalBox,
} from './screen.js';

const keypadShown = () => !keypad.hidden;

// Without the focus in the terminal, typed keys would go nowhere; the page says so over the
// terminal, and a tap there, or a typed key, brings the focus back. With the keys on the screen
// the terminal's focus is not needed, and not asked for.
function noteFocus() {
  const lost = gameListens() && !keypadShown() && document.activeElement !== term.textarea;
  focusNote.hidden = !lost;
  screenBox.classList.toggle('unfocused', lost);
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

// On a phone held sideways the keys stand beside the terminal (page.css).
const keysBeside = () =>
  keypadShown() && getComputedStyle(screenBox.parentElement).display === 'grid';

// The width the terminal's columns may take.
function columnsRoom() {
  const mainStyle = getComputedStyle(screenBox.parentElement);
  const boxStyle = getComputedStyle(terminalBox);
  const besideWidth = keysBeside() ?
    keypad.getBoundingClientRect().width + parseFloat(mainStyle.columnGap) : 0;
  return screenBox.parentElement.clientWidth - parseFloat(mainStyle.paddingLeft) -
    parseFloat(mainStyle.paddingRight) - parseFloat(boxStyle.paddingLeft) -
    parseFloat(boxStyle.paddingRight) - besideWidth;
}

// The font size, in quarter points up to 20, at which the columns fit room, a point of the font
// being perPoint wide in a column; brought down to whole rows.
const fittingSize = (room, perPoint) =>
  wholeRows(Math.min(20, Math.floor((room / perPoint) * 4) / 4));

// The terminal measures its font again at each new size, the longest step of its opening and of
// its sizing: so it opens at the size that the font's own measure says fits, and takes a new one
// only if its columns as drawn say otherwise, which they seldom do.
function openAtFittingSize() {
  metrics.font = `1000px ${term.options.fontFamily}`;
  const perPoint = metrics.measureText('W').width / 1000;
  if (perPoint > 0) term.options.fontSize = fittingSize(columnsRoom(), perPoint);
  term.open(terminalBox);
}

// Sizes the terminal's font so that its columns fit the width, and its rows so that it and what
// a game needs under it fit the height.
function fitTerminal() {
  if (terminalBox.hidden) return;
  const room = columnsRoom();
  const screen = terminalBox.querySelector('.xterm-screen');
  const perPoint = screen.getBoundingClientRect().width / term.options.fontSize;
  let size = fittingSize(room, perPoint);
  term.options.fontSize = size;
  while (size > 6 && screen.getBoundingClientRect().width > room) {
    size = wholeRows(size - 0.25);
    term.options.fontSize = size;
  }
  const rowHeight = screen.getBoundingClientRect().height / term.rows;
  const boxStyle = getComputedStyle(terminalBox);
  // Without the keys on the screen their toggle stays in view too, so that reaching it with
  // Tab does not scroll the terminal's top away.
  let last = keypadToggle.parentElement;
  if (keysBeside()) last = statusLine.parentElement;
  else if (keypadShown()) last = keypad;
  const under = last.getBoundingClientRect().bottom - terminalBox.getBoundingClientRect().bottom;
  const top = terminalBox.getBoundingClientRect().top + window.scrollY +
    parseFloat(boxStyle.paddingTop) + parseFloat(boxStyle.paddingBottom);
  const rows = Math.floor((window.innerHeight - top - under - 8) / rowHeight);
  term.resize(columns, Math.max(12, Math.min(30, rows)));
}

// Keys on the screen for touch, shown where the pointer is a finger and on request; not without a
// game. The toggle says what a tap on it does.
function showKeypad(shown) {
  keypad.classList.remove('before-script');
  keypad.hidden = !(shown && !terminalBox.hidden);
  keypadToggle.setAttribute('aria-pressed', String(keypadShown()));
  keypadToggle.replaceChildren(...(keypadShown() ? inTwo('Спрятать кнопки', 'Hide keys') :
    inTwo('Показать кнопки', 'Show keys')));
  fitTerminal();
  noteFocus();
}

// The stop key comes up where the new-game button was, under the finger that tapped it: for a
// moment it is out of use, so that the second tap of a double tap on the button does nothing. A
// double tap's second tap follows in a third of a second, a child's a little later.
const stopKeyRestMs = 500;
let stopKeyResting = false;

function restStopKey() {
  stopKeyResting = true;
  setTimeout(() => {
    stopKeyResting = false;
    followGame();
  }, stopKeyRestMs);
}

// While a game runs, its keys; once it is won, Enter alone, for the last Enter; once it is over,
// the keys for answers stay where they are, plainly out of use, and the way on, a new game,
// stands in the stop key's place with the focus on it.
function followGame() {
  const g = currentGame();
  const over = g.over;
  for (const key of keypad.querySelectorAll('.keys button')) {
    key.disabled = over || (g.won && key.dataset.key !== 'enter');
  }
  if (!over && !newGameButton.hidden) restStopKey();
  stopKey.disabled = g.won || stopKeyResting;
  stopKey.hidden = over;
  // A game that could not start leaves no terminal, and nothing to start again here.
  newGameButton.hidden = !over || terminalBox.hidden;
  if (over) newGameButton.focus();
  else if (!keypadShown()) term.focus();
  noteFocus();
}

// Opens the terminal in the page and sets up everything around it, once the game has been asked
// for: opening the terminal is the longest of the page's own steps.
export function openTerminal() {
  openAtFittingSize();
  term.textarea.setAttribute('aria-label', inEnglish ? 'Answer' : 'Ответ');
  // Tab moves the focus on, as everywhere else on a page, so that the keyboard can leave the
  // terminal; a blank is typed with the space bar.
  term.attachCustomKeyEventHandler((event) => event.key !== 'Tab');

  // A tap on a key leaves the focus where it was, so that it does not bring up the system's
  // keyboard, and types through the same line editing as a key of a keyboard.
  keypad.addEventListener('mousedown', (event) => event.preventDefault());
  keypad.addEventListener('click', (event) => {
    const key = event.target.closest('button')?.dataset.key;
    if (key) tapKey(key);
  });
  keypadToggle.addEventListener('click', () => showKeypad(!keypadShown()));
  const coarsePointer = window.matchMedia('(pointer: coarse)');
  coarsePointer.addEventListener('change', () => showKeypad(coarsePointer.matches));
  newGameButton.addEventListener('click', startGame);

  document.addEventListener('gameChange', followGame);
  document.addEventListener('focusin', noteFocus);
  document.addEventListener('focusout', () => setTimeout(noteFocus));
  focusNote.addEventListener('click', () => term.focus());

  // What the game has said, large on a phone, takes more rows at times (the summary): the
  // terminal gives them up, so that the keys stay in the window; on a small phone the summary
  // may still leave the last Enter below the window's edge, and the page is scrolled to it.
  new ResizeObserver(() => {
    fitTerminal();
    const g = currentGame();
    if (g?.won && !g.over && keypadShown()) {
      keypad.querySelector('[data-key="enter"]').scrollIntoView({ block: 'nearest' });
    }
  }).observe(said.parentElement);

  let fitDue = false;
  window.addEventListener('resize', () => {
    if (fitDue) return;
    fitDue = true;
    requestAnimationFrame(() => {
      fitDue = false;
      fitTerminal();
    });
  });

  showKeypad(coarsePointer.matches);
  if (currentGame()) followGame();
}
