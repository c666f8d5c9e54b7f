// The start menu appears in the page on a phone, a tall phone and a desktop: the title
// drawn in its colour in the upper half, a picture that is not blank, a canvas that
// fills the phone's screen (letterboxed on the desktop) with nothing to scroll or zoom.
import { webTest, check } from './lib/run.mjs';
import { decodePng, countColour, distinctColours } from './lib/png.mjs';

const TITLE = [0xff, 0xb3, 0x00]; // the title text's colour in the game scene
const SCREENS = [
  { name: 'phone', width: 540, height: 960, mobile: true },
  { name: 'tall-phone', width: 540, height: 1170, mobile: true },
  { name: 'desktop', width: 1280, height: 800, mobile: false },
];

webTest('web menu', async ({ args, server, page }) => {
  for (const screen of SCREENS) {
    await page.setScreen(screen.width, screen.height, { mobile: screen.mobile });
    await page.goto(server.url);
    await page.waitForLine(/dravik: first frame/, 60000);
    await page.sleep(1500); // the menu fades in
    const file = `${args.shots}/web-menu-${screen.name}.png`;
    const img = decodePng(await page.screenshot(file));
    const layout = await page.evaluate(`(() => {
      const c = document.querySelector('canvas');
      const r = c ? c.getBoundingClientRect() : null;
      const e = document.scrollingElement;
      return { canvas: r && { x: r.x, y: r.y, w: r.width, h: r.height },
               scroll: [e.scrollWidth, e.scrollHeight], view: [innerWidth, innerHeight],
               zoom: visualViewport.scale };
    })()`);
    const where = `${screen.name} ${screen.width}x${screen.height} (${file})`;

    check(img.width === screen.width && img.height === screen.height, `${where}: the screenshot is ${img.width}x${img.height}`);
    check(layout.canvas, `${where}: the page has no canvas`);
    check(layout.scroll[0] <= layout.view[0] && layout.scroll[1] <= layout.view[1],
      `${where}: the page scrolls: content ${layout.scroll} in a view of ${layout.view}`);
    check(layout.zoom === 1, `${where}: the page is zoomed to ${layout.zoom}`);
    const c = layout.canvas;
    if (screen.mobile) {
      check(Math.abs(c.x) <= 1 && Math.abs(c.y) <= 1 && Math.abs(c.w - screen.width) <= 1 && Math.abs(c.h - screen.height) <= 1,
        `${where}: the canvas does not fill the screen: ${JSON.stringify(c)}`);
    } else {
      check(Math.abs(c.h - screen.height) <= 1 && c.w < c.h && Math.abs(c.x + c.w / 2 - screen.width / 2) <= 2,
        `${where}: the canvas is not an upright picture letterboxed in the middle: ${JSON.stringify(c)}`);
    }

    const box = { x0: Math.round(c.x), y0: Math.round(c.y), x1: Math.round(c.x + c.w), y1: Math.round(c.y + c.h) };
    const upper = { ...box, y1: Math.round(c.y + c.h / 2) };
    const title = countColour(img, TITLE, 24, upper);
    check(distinctColours(img) > 50, `${where}: a blank canvas (${distinctColours(img)} colours)`);
    check(title > 0.004 * c.w * c.h, `${where}: the title's colour covers ${title} pixels of the upper half`);
    check(page.errors().length === 0, `${where}: the page reported errors:\n${page.transcript()}`);
    console.log(`${where}: ${title} title pixels, canvas ${Math.round(c.w)}x${Math.round(c.h)} at ${Math.round(c.x)},${Math.round(c.y)}`);
  }
});
