// What the game writes, read for people: the live region a screen reader speaks from, the question
// in large type with the answer being typed after it, what the game has said since the player's
// last line in large type above it, and the score on its way to the goal.
import {
  firstScreen, inEnglish, nowAnswer, nowQuestion, said, scoreMeter, spoken, term,
} from './screen.js';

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

// The score as the game counts it, and the goal; with no goal yet, the meter keeps its place on
// the page, empty. It changes in the frame that draws the verdict the game wrote just before.
// Only the last score told before a frame is drawn, however many answers a paste gave.
let score = 0;
let goal = 0;

export function showScore(points, toWin) {
  score = points;
  goal = toWin;
  inTheFrame(drawScore);
}

function drawScore() {
  const known = goal > 0;
  scoreMeter.classList.toggle('unknown', !known);
  if (!known) return;
  // Below zero, and past the goal, the bar stays at its end; the number says how far.
  const shown = Math.max(0, Math.min(score, goal));
  scoreMeter.setAttribute('aria-valuemax', String(goal));
  scoreMeter.setAttribute('aria-valuenow', String(shown));
  scoreMeter.setAttribute('aria-valuetext',
    inEnglish ? `${score} of ${goal}` : `${score} из ${goal}`);
  scoreMeter.querySelector('.fill').style.transform = `scaleX(${shown / goal})`;
  scoreMeter.querySelector('.points').textContent = `${score} / ${goal}`;
  scoreMeter.classList.toggle('below', score < 0);
}

// The terminal draws each write, and each key typed, in the next frame; the page around it
// follows in the same frame, just after the terminal has drawn. The terminal measures every
// character it has not drawn before, and each measure lays out what has changed on the page
// since the last frame: changed first, the page would be laid out again in the middle of the
// terminal's drawing, and its answers would show later. Each change is due once in a frame
// however often it is asked for: a paste of many lines asks for hundreds of thousands.
const due = new Set();

function inTheFrame(change) {
  if (due.size === 0) {
    requestAnimationFrame(() => {
      const changes = [...due];
      due.clear();
      for (const run of changes) run();
    });
  }
  due.add(change);
}

// The live region keeps the game's last writes, enough to read back the last questions and
// verdicts of any game, and no more: a pasted megabyte of answers makes hundreds of thousands.
const spokenKept = 200;

// The game whose writes are being shown, and those of its writes that the next frame says.
let shown = null;
let unsaid = [];

// What the game has said since the player last sent a line, each whole line but the banner's
// frame and the blank ones, large on a phone: the start prompt, a verdict, the win and the
// summary. The line left open is the question, shown apart. Only the tail of it is kept: a paste
// of many lines sends them all before the game answers the first.
const inTheFrameBox = /[\u2500-\u257f]/;
const heardKept = 4096;

function showSaid(g) {
  const lines = g.heard.split('\n').slice(0, -1)
    .filter((line) => line.trim() && !inTheFrameBox.test(line));
  if (lines.join('\n') === [...said.children].map((line) => line.textContent).join('\n')) return;
  said.replaceChildren(...lines.map((line) => {
    const paragraph = document.createElement('p');
    paragraph.textContent = line;
    return paragraph;
  }));
}

// Says the writes of the game since the last frame, at most the region's tail of them, and shows
// what they leave: the line left open, and what the game has said since the player's last line.
// Once the game is over, the question left open goes too, and the words of how it ended take its
// place.
function showWrites() {
  for (const text of unsaid.slice(-spokenKept)) speak(text);
  unsaid = [];
  while (spoken.childElementCount > spokenKept) spoken.firstElementChild.remove();
  showSaid(shown);
  nowQuestion.textContent = shown.over ? '' : shown.openLine.trim();
  if (shown.over) nowAnswer.textContent = '';
}

// Once the player has sent a line, or the game is over, what the game said before is answered.
export function forgetSaid(g) {
  g.heard = '';
  shown = g;
  inTheFrame(showWrites);
}

// The first screen of index.html gives way to the terminal as the terminal draws the game's own
// writes there, in the same frame: not before, while the terminal that has just opened is still
// empty.
const firstScreenGives = term.onRender(() => {
  if (!term.buffer.active.getLine(0)?.translateToString(true)) return;
  firstScreen.remove();
  firstScreenGives.dispose();
});

// One write of game g, as text: said, and, while it leaves a line open, the question the player
// answers on that line, which a phone shows large.
export function transcribe(g, text) {
  g.openLine = (g.openLine + text).split('\n').at(-1);
  g.heard += text;
  if (g.heard.length > 2 * heardKept) {
    g.heard = g.heard.slice(g.heard.indexOf('\n', g.heard.length - heardKept) + 1);
  }
  shown = g;
  unsaid.push(text);
  if (unsaid.length > 2 * spokenKept) unsaid = unsaid.slice(-spokenKept);
  inTheFrame(showWrites);
}

// The line as the player has typed it so far, after the large question; a screen reader hears it
// change.
let typed = '';

function showTyped() {
  nowAnswer.textContent = typed;
}

export function showAnswer(line) {
  typed = line;
  inTheFrame(showTyped);
}

// A new game's transcript starts empty, with nothing of the game before still to come.
export function clearTranscript() {
  due.clear();
  unsaid = [];
  typed = '';
  spoken.replaceChildren();
  said.replaceChildren();
  nowQuestion.textContent = '';
  nowAnswer.textContent = '';
}
