// Line editing and input capture: a terminal in cooked mode in front of the game, fed by the
// keyboard through xterm.js, by text that comes without keys, and by keys typed while the focus
// is elsewhere on the page, and by what was typed or tapped before the page's script ran; the keys
// on the screen type through tapKey.
import { endInput, currentGame, gameListens, interrupt, send } from './game.js';
import { drawNow, focusNote, term, terminalBox } from './screen.js';
import { showAnswer } from './transcript.js';

// One key or pasted character, as a terminal in cooked mode takes it: the line is kept and
// edited here and reaches the game only whole.
function editLine(g, ch) {
  switch (ch) {
    case '\r':
    case '\n':
      drawNow('\r\n');
      send(g, g.line + '\n');
      g.line = '';
      return;
    case '\x7f':
    case '\b':
      if (g.line) {
        g.line = Array.from(g.line).slice(0, -1).join('');
        drawNow('\b \b');
      }
      return;
    case '\x03':
      drawNow('^C');
      interrupt(g);
      return;
    case '\x04':
      // Within a line it sends the line as it stands; at the start of one it ends the input.
      if (g.line) {
        send(g, g.line);
        g.line = '';
      } else {
        endInput(g);
      }
      return;
    default:
      if (ch < ' ' && ch !== '\t') return;
      g.line += ch;
      drawNow(ch);
  }
}

// The line as it stands is also the answer shown, and said, after the large question.
function typeChar(g, ch) {
  editLine(g, ch);
  showAnswer(g.line);
}

// A key typed into the game being played, if one is; stopped says that it is the stop key on the
// screen rather than Ctrl+C. Until the game has written what it shows first and asks for input,
// a key is kept for it, so that its echo follows the start prompt; but for the interrupt, which
// ends the game at once.
export function typeKey(ch, { stopped = false } = {}) {
  const g = currentGame();
  if (!g || g.over) return;
  if (stopped) g.stoppedByKeypad = true;
  if (!g.reading && ch !== '\x03') g.typedAhead.push(ch);
  else typeChar(g, ch);
}

function typeKeptKeys() {
  const g = currentGame();
  if (!g.reading || g.over) return;
  for (const ch of g.typedAhead.splice(0)) typeChar(g, ch);
}

// A tap on a key on the screen, by the key's name.
const keyChars = { erase: '\x7f', enter: '\r', stop: '\x03' };

export function tapKey(name) {
  typeKey(keyChars[name] ?? name, { stopped: name === 'stop' });
}

// A key of a keyboard, as keydown names it, in the line.
const keyNames = { Enter: '\r', Backspace: '\x7f' };
const controlKeys = { c: '\x03', d: '\x04' };

function charOfKey(key, ctrl) {
  if (ctrl) return controlKeys[key.toLowerCase()] ?? '';
  if (key.length === 1) return key;
  return keyNames[key] ?? '';
}

// What index.html kept of the keys typed and tapped before this script ran, in their order.
function takeTypedAhead() {
  for (const { key, ctrl, tapped } of globalThis.quizTypedAhead?.() ?? []) {
    if (tapped) tapKey(tapped);
    else if (charOfKey(key, ctrl)) typeKey(charOfKey(key, ctrl));
  }
}

// Text that comes without a key of its own: a phone's or a tablet's keyboard, dictation, an
// input method that commits a word at once. xterm.js would take some of it and lose the rest
// (in screen-reader mode all of it, and after a keydown of code 229 whatever arrives later than
// its next task), so the page takes all of it here, before xterm sees it, and types it as keys
// are typed. Compositions in progress stay xterm's, which sends the text once it is composed.
function captureText() {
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
}

// A character typed while the focus is elsewhere brings the focus back to the terminal and goes
// into the line; Enter and Backspace too where no button or summary has the focus, which keep
// them, and the space bar, for themselves.
function catchStrayKeys() {
  document.addEventListener('keydown', (event) => {
    if (!gameListens() || event.defaultPrevented || terminalBox.contains(event.target)) return;
    if (event.ctrlKey || event.altKey || event.metaKey || event.isComposing) return;
    const onNothing = event.target === document.body || event.target === focusNote;
    let ch = '';
    if (event.key.length === 1 && event.key !== ' ') ch = event.key;
    else if (onNothing && keyNames[event.key]) ch = keyNames[event.key];
    if (!ch) return;
    event.preventDefault();
    term.focus();
    typeKey(ch);
  });
}

export function setUpLineEditing() {
  term.onData((data) => {
    // Arrows and function keys send escape sequences, which have no meaning in a line.
    if (data.startsWith('\x1b')) return;
    for (const ch of data) typeKey(ch);
  });
  captureText();
  catchStrayKeys();
  document.addEventListener('gameChange', typeKeptKeys);
  takeTypedAhead();
}
