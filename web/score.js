// The score meter, which owns the score as the game last told it, and the goal it is on its way to.
import { inEnglish, inTheFrame, scoreMeter } from './screen.js';

// With no goal yet, the meter keeps its place on the page, empty. It changes in the frame that
// draws the verdict the game wrote just before. Only the last score told before a frame is
// drawn, however many answers a paste gave.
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
