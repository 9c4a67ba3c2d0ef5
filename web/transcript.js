// The transcript, which owns what the game has written since its last line end and since the
// player's last line, and what is still to be said: what the game writes, read for people, in the
// live region a screen reader speaks from, the question in large type with the answer being typed
// after it, and what the game has said since the player's last line in large type above it.
import { inTheFrame, nowAnswer, nowQuestion, said, spoken } from './screen.js';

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
  const write = document.createElement('div');
  for (const line of lines) {
    const paragraph = document.createElement('p');
    paragraph.textContent = line;
    write.append(paragraph);
  }
  spoken.append(write);
}

// The live region keeps the game's last writes, enough to read back the last questions and
// verdicts of any game, and no more: a pasted megabyte of answers makes hundreds of thousands.
const spokenKept = 200;

// What the game has written since its last line end, and since the player last sent a line; those
// of its writes that the next frame says; and whether the game is over, its question no longer
// asked.
let openLine = '';
let heard = '';
let unsaid = [];
let ended = false;

// What the game has said since the player last sent a line, each whole line but the banner's
// frame and the blank ones, large on a phone: the start prompt, a verdict, the win and the
// summary. The line left open is the question, shown apart. Only the tail of it is kept: a paste
// of many lines sends them all before the game answers the first.
const heardKept = 4096;

function showSaid() {
  const lines = heard.split('\n').slice(0, -1)
    .filter((line) => line.trim() && line.search(frameCharacters) < 0);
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
  showSaid();
  nowQuestion.textContent = ended ? '' : openLine.trim();
  if (ended) nowAnswer.textContent = '';
}

// Once the player has sent a line, what the game said before is answered.
export function forgetSaid() {
  heard = '';
  inTheFrame(showWrites);
}

// Once the game is over, what it said before is answered, and the question left open too.
export function endTranscript() {
  ended = true;
  forgetSaid();
}

// One write of the game, as text: said, and, while it leaves a line open, the question the player
// answers on that line, which a phone shows large.
export function transcribe(text) {
  openLine = (openLine + text).split('\n').at(-1);
  heard += text;
  if (heard.length > 2 * heardKept) {
    heard = heard.slice(heard.indexOf('\n', heard.length - heardKept) + 1);
  }
  unsaid.push(text);
  if (unsaid.length > 2 * spokenKept) unsaid = unsaid.slice(-spokenKept);
  inTheFrame(showWrites);
}

// The line as the player has typed it so far, as the line editing last gave it, shown after the
// large question; a screen reader hears it change. Ctrl+C gives the line as it stood after the
// game has ended: from then on the answer, like the question, is gone.
let typed = '';

function showTyped() {
  nowAnswer.textContent = ended ? '' : typed;
}

export function showAnswer(line) {
  typed = line;
  inTheFrame(showTyped);
}

// A new game's transcript starts empty, with nothing of the game before still to come. What the
// page shows large is left: the last game's end has emptied it, and before the first game it is
// the start prompt from index.html, which the game's first writes leave as it is.
export function clearTranscript() {
  openLine = '';
  heard = '';
  unsaid = [];
  ended = false;
  typed = '';
  spoken.replaceChildren();
}
