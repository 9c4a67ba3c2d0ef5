// The transcript, which owns what the game has written since its last line end and what is still
// to be said: what the game writes, read for people, in the live region a screen reader speaks
// from, and the question in large type with the answer being typed after it.
import { inTheFrame, nowAnswer, nowQuestion, spoken } from './screen.js';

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

// The live region keeps the game's last writes, enough to read back the last questions and
// verdicts of any game, and no more: a pasted megabyte of answers makes hundreds of thousands.
const spokenKept = 200;

// What the game has written since its last line end, and those of its writes that the next frame
// says.
let openLine = '';
let unsaid = [];

// Says the writes of the game since the last frame, at most the region's tail of them, and shows
// the line they leave open.
function showWrites() {
  for (const text of unsaid.slice(-spokenKept)) speak(text);
  unsaid = [];
  while (spoken.childElementCount > spokenKept) spoken.firstElementChild.remove();
  nowQuestion.textContent = openLine.trim();
}

// One write of the game, as text: said, and, while it leaves a line open, the question the player
// answers on that line, which a phone shows large.
export function transcribe(text) {
  openLine = (openLine + text).split('\n').at(-1);
  unsaid.push(text);
  if (unsaid.length > 2 * spokenKept) unsaid = unsaid.slice(-spokenKept);
  inTheFrame(showWrites);
}

// The line as the player has typed it so far, as the line editing last gave it, shown after the
// large question; a screen reader hears it change.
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
  openLine = '';
  unsaid = [];
  typed = '';
  spoken.replaceChildren();
  nowQuestion.textContent = '';
  nowAnswer.textContent = '';
}
