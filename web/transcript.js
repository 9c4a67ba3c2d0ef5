// What the game writes, read for people: the live region a screen reader speaks from, the question
// in large type with the answer being typed after it, and the score on its way to the goal.
import { nowAnswer, nowQuestion, scoreMeter, spoken } from './screen.js';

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
export function showScore(score, goal) {
  inTheFrame(() => drawScore(score, goal));
}

function drawScore(score, goal) {
  const known = goal > 0;
  scoreMeter.classList.toggle('unknown', !known);
  if (!known) return;
  // Below zero, and past the goal, the bar stays at its end; the number says how far.
  const shown = Math.max(0, Math.min(score, goal));
  scoreMeter.setAttribute('aria-valuemax', String(goal));
  scoreMeter.setAttribute('aria-valuenow', String(shown));
  scoreMeter.setAttribute('aria-valuetext', `${score} из ${goal}`);
  scoreMeter.querySelector('.fill').style.transform = `scaleX(${shown / goal})`;
  scoreMeter.querySelector('.points').textContent = `${score} / ${goal}`;
  scoreMeter.classList.toggle('below', score < 0);
}

// The terminal draws each write, and each key typed, in the next frame; the page around it
// follows in the same frame, just after the terminal has drawn. The terminal measures every
// character it has not drawn before, and each measure lays out what has changed on the page
// since the last frame: changed first, the page would be laid out again in the middle of the
// terminal's drawing, and its answers would show later.
let due = [];

function inTheFrame(change) {
  if (due.length === 0) {
    requestAnimationFrame(() => {
      const changes = due;
      due = [];
      for (const run of changes) run();
    });
  }
  due.push(change);
}

// One write of game g, as text: said, and, while it leaves a line open, the question the player
// answers on that line, which a phone shows large.
export function transcribe(g, text) {
  inTheFrame(() => showWrite(g, text));
}

function showWrite(g, text) {
  speak(text);
  g.openLine = (g.openLine + text).split('\n').at(-1);
  nowQuestion.textContent = g.openLine.trim();
}

// The line as the player has typed it so far, after the large question; a screen reader hears it
// change.
export function showAnswer(line) {
  inTheFrame(() => {
    nowAnswer.textContent = line;
  });
}

// A new game's transcript starts empty, with nothing of the game before still to come.
export function clearTranscript() {
  due = [];
  spoken.replaceChildren();
  nowQuestion.textContent = '';
  nowAnswer.textContent = '';
}
