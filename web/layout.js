// The layout, which owns the terminal's size: its font sized so that its columns fit the window's
// width, and its rows so that it and what a game needs under it fit the height.
import { keypadShown } from './keys.js';
import {
  columns, keypad, keypadToggle, screenBox, statusLine, term, terminalBox,
} from './screen.js';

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
export function fitTerminal() {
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

// Opens the terminal in the page at the size that fits, and keeps it fitted to the window: opening
// the terminal is the longest of the page's own steps.
export function openTerminal() {
  openAtFittingSize();
  let fitDue = false;
  window.addEventListener('resize', () => {
    if (fitDue) return;
    fitDue = true;
    requestAnimationFrame(() => {
      fitDue = false;
      fitTerminal();
    });
  });
}
