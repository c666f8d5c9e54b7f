// What a player reads off the play screen, measured in a screenshot: where the pitch's
// side walls stand (the camera follows the carrier across, so the walls slide the other
// way) and how far the progress bar at the top has filled (the carrier's way to goal).

const isWallWhite = (r, g, b) => r > 200 && g > 200 && b > 200 && Math.max(r, g, b) - Math.min(r, g, b) < 30;
const isBarYellow = (r, g, b) => r > 220 && g > 140 && g < 215 && b < 70;

// Where the side walls stand, in pixels from the left (NaN for one off the screen): the
// mean column of the near-white columns (over half of the rows from 30% to 95% of the
// height) in each half of the picture.
export function sideWalls(img) {
  const { width: w, height: h, rgba } = img;
  const y0 = Math.round(h * 0.3), y1 = Math.round(h * 0.95);
  const white = new Array(w).fill(0);
  for (let y = y0; y < y1; ++y)
    for (let x = 0; x < w; ++x) {
      const o = (y * w + x) * 4;
      if (isWallWhite(rgba[o], rgba[o + 1], rgba[o + 2])) white[x]++;
    }
  const walls = white.map((n, x) => (n > 0.5 * (y1 - y0) ? x : -1)).filter((x) => x >= 0);
  const mean = (xs) => (xs.length ? xs.reduce((a, b) => a + b, 0) / xs.length : NaN);
  const left = mean(walls.filter((x) => x < w / 2)), right = mean(walls.filter((x) => x >= w / 2));
  return { left, right };
}

// How far the walls slid from picture `a` to picture `b` (negative: to the left), over
// the walls both pictures show; NaN when they share none.
export function wallsSlide(a, b) {
  const moves = ['left', 'right'].map((side) => b[side] - a[side]).filter(Number.isFinite);
  return moves.length ? moves.reduce((x, y) => x + y, 0) / moves.length : NaN;
}

// Yellow pixels of the progress bar, in the band at 11-15% of the height.
export function progressFill(img) {
  const { width: w, height: h, rgba } = img;
  let n = 0;
  for (let y = Math.round(h * 0.11); y < Math.round(h * 0.15); ++y)
    for (let x = 0; x < w; ++x) {
      const o = (y * w + x) * 4;
      if (isBarYellow(rgba[o], rgba[o + 1], rgba[o + 2])) ++n;
    }
  return n;
}
