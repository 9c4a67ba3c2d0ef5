// Line editing and input capture, which own the line being typed until it goes to the game whole:
// a terminal in cooked mode in front of the game, fed by the keyboard through xterm.js, by text
// that comes without keys, by keys typed while the focus is elsewhere on the page, and by what was
// typed or tapped before the page's script ran; the keys on the screen type through tapKey.
import { endInput, currentGame, gameListens, interrupt, send } from './game.js';
import { drawNow, focusNote, term, terminalBox } from './screen.js';
import { showAnswer } from './transcript.js';

// How the terminal shows a character typed into the line: a control character as a console's
// echo shows it, in caret notation (a C1 control as the escape sequence it stands for), so that
// the terminal shows it rather than obeys it; the player's text is never a command to their
// screen.
function echoOf(ch) {
  const code = ch.codePointAt(0);
  if (code === 0x09) return '^I';
  if (code >= 0x80 && code < 0xa0) return `^[${String.fromCharCode(code - 0x40)}`;
  return ch;
}

// The columns the terminal gives a character's echo, as it counts them (Unicode 6's widths, its
// default): none for a mark that combines with the one before, two for the wide East Asian
// scripts.
const combining = /^[\p{Mn}\p{Me}]$/u;
const wide = new RegExp('^[\u1100-\u115f\u2e80-\u303e\u3041-\u33ff\u3400-\u4dbf' +
  '\u4e00-\u9fff\ua000-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60' +
  '\uffe0-\uffe6\u{20000}-\u{2fffd}\u{30000}-\u{3fffd}]$', 'u');

function columnsOf(ch) {
  const echo = echoOf(ch);
  if (echo !== ch) return echo.length;
  if (combining.test(ch)) return 0;
  return wide.test(ch) ? 2 : 1;
}

// The line without its last character, a code point, with what erases that character's echo:
// for each of its columns a step back and the cell there cleared, which leaves the row's wrap as
// it was. The terminal's reverse wraparound (game.js) takes a step back at a row's start to the
// end of the row the line wrapped from.
function withoutLast(line) {
  const cut = /[\ud800-\udbff][\udc00-\udfff]$/.test(line) ? -2 : -1;
  return { line: line.slice(0, cut), erase: '\b\x1b[X'.repeat(columnsOf(line.slice(cut))) };
}

// The line being typed, which the game gets only whole, the keys kept for the game until it first
// asks for input, and the game they are typed into: a new game is typed into afresh.
let typing = { game: null, line: '', ahead: [] };

function typingInto(g) {
  if (typing.game !== g) typing = { game: g, line: '', ahead: [] };
  return typing;
}

// One key or pasted character, as a terminal in cooked mode takes it: the line is kept and
// edited here and reaches the game only whole. stopped says that it is the stop key on the
// screen rather than Ctrl+C. Returns what the terminal shows for it.
function editLine(t, ch, stopped) {
  const g = t.game;
  switch (ch) {
    case '\r':
    case '\n':
      send(g, t.line + '\n');
      t.line = '';
      return '\r\n';
    case '\x7f':
    case '\b': {
      if (!t.line) return '';
      const { line, erase } = withoutLast(t.line);
      t.line = line;
      return erase;
    }
    case '\x03':
      interrupt(g, { byKeypad: stopped });
      return '^C';
    case '\x04':
      // Within a line it sends the line as it stands; at the start of one it ends the input.
      if (t.line) {
        send(g, t.line);
        t.line = '';
      } else {
        endInput(g);
      }
      return '';
    default:
      if (ch < ' ' && ch !== '\t') return '';
      t.line += ch;
      return echoOf(ch);
  }
}

// Keys typed into the game being played, if one is, one or many at once (a paste): the echo of
// them all is one write, and the answer shown after the large question changes once, so that a
// paste costs what it adds rather than a write and a new answer for each of its characters.
// stopped says that it is the stop key on the screen rather than Ctrl+C. The game reads the
// lines sent once the page has finished here, after their echo, as a console's echo comes
// before what the program answers. Until the game has written what it shows first and asks for
// input, keys are kept for it, so that their echo follows the start prompt; but for the
// interrupt, which ends the game at once.
function typeKey(text, { stopped = false } = {}) {
  if (!gameListens()) return;
  const t = typingInto(currentGame());
  if (!t.game.reading && !text.includes('\x03')) t.ahead.push(text);
  else typeNow(t, t.game.reading ? text : '\x03', stopped);
}

function typeNow(t, text, stopped = false) {
  let echo = '';
  for (const ch of text) {
    echo += editLine(t, ch, stopped);
    if (t.game.over) break;
  }
  if (echo) drawNow(echo);
  showAnswer(t.line);
}

function typeKeptKeys() {
  const g = currentGame();
  if (!g.reading || g.over) return;
  const t = typingInto(g);
  if (t.ahead.length > 0) typeNow(t, t.ahead.splice(0).join(''));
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
  // xterm.js takes the space bar's character from its keypress, and leaves the browser to insert
  // it into its text area as well, which would come here as text a second time.
  terminalBox.addEventListener('keypress', (event) => {
    if (!event.ctrlKey && !event.altKey && !event.metaKey) event.preventDefault();
  });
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
    typeKey(data);
  });
  captureText();
  catchStrayKeys();
  document.addEventListener('gameChange', typeKeptKeys);
  takeTypedAhead();
}
