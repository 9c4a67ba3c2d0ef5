// The keys on the screen and the focus, which own whether the keys are shown and where the focus
// goes: the keys and their toggle, the new-game button in the stop key's place, and the note that
// says the keyboard has left the game.
import { currentGame, gameListens, startGame } from './game.js';
import { fitTerminal } from './layout.js';
import { tapKey } from './line.js';
import {
  focusNote, inEnglish, inTwo, keypad, keypadToggle, newGameButton, said, screenBox, stopKey, term,
  terminalBox,
} from './screen.js';

export const keypadShown = () => !keypad.hidden;

// Without the focus in the terminal, typed keys would go nowhere; the page says so over the
// terminal, and a tap there, or a typed key, brings the focus back. With the keys on the screen
// the terminal's focus is not needed, and not asked for.
function noteFocus() {
  const lost = gameListens() && !keypadShown() && document.activeElement !== term.textarea;
  focusNote.hidden = !lost;
  screenBox.classList.toggle('unfocused', lost);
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

// The keys, the new-game button and the focus, once the terminal is open.
export function setUpKeys() {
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

  showKeypad(coarsePointer.matches);
  if (currentGame()) followGame();
}
