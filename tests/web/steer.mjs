// One finger on the page (or a desktop's mouse): a press on the start menu below the
// title starts the level, and a drag steers the carrier toward it. Read off the screen as a player sees it: the
// camera follows the carrier across, so the side walls slide the other way, and the
// progress bar at the top fills as it runs ahead. The carrier runs only while the finger
// is down, so each stroke is short and both pictures are taken with the finger up and
// the carrier standing: how fast the page draws does not change what they show.
import { webTest, check, isSummary } from './lib/run.mjs';
import { decodePng, countColour } from './lib/png.mjs';
import { progressFill, sideWalls, wallsSlide } from './lib/picture.mjs';

const TITLE = [0xff, 0xb3, 0x00];
const UPPER_HALF = { x0: 0, y0: 0, x1: 540, y1: 480 };
const PRESS = { x: 270, y: 780 };
// A stroke is held 0.2 s and at least 3 of the page's frames: a unit or two of the pitch
// at any speed of the page (a slow one plays at most 0.1 s of game a frame), clear of
// the walls and the team-mates.
const STROKE_MS = 200;
const STROKE_FRAMES = 3;
const SETTLE_MS = 1200; // the camera catches up with a carrier that stopped

// A stroke from the start, on a fresh page each; `slide` is the sign the walls' slide
// must have (the carrier going right moves the picture of the pitch left), `ahead`
// whether the bar must fill.
const STROKES = [
  { name: 'right', finger: 'touch', dx: 70, dy: 0, slide: -1, ahead: false },
  { name: 'left', finger: 'touch', dx: -70, dy: 0, slide: +1, ahead: false },
  { name: 'ahead', finger: 'touch', dx: 0, dy: -70, slide: 0, ahead: true },
  { name: 'left-by-mouse', finger: 'mouse', dx: -70, dy: 0, slide: +1, ahead: false },
];

// Down, move and up, by a finger on a touch screen or by a desktop's mouse.
const POINTER = {
  touch: { down: 'touchStart', move: 'touchMove', up: 'touchEnd', send: (page, type, x, y) => page.touch(type, x, y) },
  mouse: { down: 'mousePressed', move: 'mouseMoved', up: 'mouseReleased', send: (page, type, x, y) => page.mouse(type, x, y) },
};

webTest('web steer', async ({ args, server, page }) => {
  for (const s of STROKES) {
    const p = POINTER[s.finger];
    const send = (type, x, y) => p.send(page, type, x, y);
    await page.enableTouch(s.finger === 'touch');
    const shot = async (name) => decodePng(await page.screenshot(`${args.shots}/web-steer-${s.name}-${name}.png`));
    await page.goto(server.url);
    await page.waitForLine(/dravik: first frame/, 60000);
    await page.sleep(1500); // the menu fades in
    const titleOnMenu = countColour(await shot('0-menu'), TITLE, 24, UPPER_HALF);
    check(titleOnMenu > 2000, `${s.name}: the menu's title is not on the screen (${titleOnMenu} pixels)`);

    // A press on the menu without a drag starts the level; the carrier stays put.
    await send(p.down, PRESS.x, PRESS.y);
    await page.sleep(400);
    await send(p.up, PRESS.x, PRESS.y);
    await page.sleep(SETTLE_MS);
    const before = await shot('1-started');
    check(countColour(before, TITLE, 24, UPPER_HALF) < titleOnMenu / 4, `${s.name}: the press on the menu did not start the level`);

    await send(p.down, PRESS.x, PRESS.y);
    for (let k = 1; k <= 2; ++k) // a finger slides, it does not jump
      await send(p.move, PRESS.x + (s.dx * k) / 2, PRESS.y + (s.dy * k) / 2);
    await Promise.all([page.sleep(STROKE_MS), page.waitFrames(STROKE_FRAMES)]);
    await send(p.up, PRESS.x + s.dx, PRESS.y + s.dy);
    await page.sleep(SETTLE_MS);
    const after = await shot(`2-${s.name}`);

    const wallsBefore = sideWalls(before), wallsAfter = sideWalls(after);
    const slide = wallsSlide(wallsBefore, wallsAfter);
    const barBefore = progressFill(before), barAfter = progressFill(after);
    const story = `walls ${wallsBefore.left.toFixed(1)}|${wallsBefore.right.toFixed(1)} -> ` +
      `${wallsAfter.left.toFixed(1)}|${wallsAfter.right.toFixed(1)} px (slid ${slide.toFixed(1)}), bar ${barBefore} -> ${barAfter} px`;
    console.log(`${s.name}: ${story}`);
    check(Number.isFinite(slide), `${s.name}: the side walls are not on the screen: ${story}`);
    if (s.slide !== 0) check(slide * s.slide > 8, `dragged ${s.name}, the carrier did not go ${s.name}: ${story}`);
    else check(Math.abs(slide) < 8, `dragged ahead, the carrier went aside: ${story}`);
    if (s.ahead) check(barAfter > barBefore + 10, `dragged ahead, the carrier did not run toward the goal: ${story}`);
    const ended = page.lines.find(isSummary);
    check(!ended, `${s.name}: the level ended while steering: ${ended?.text}`);
    check(page.errors().length === 0, `${s.name}: the page reported errors:\n${page.transcript()}`);
  }
});
