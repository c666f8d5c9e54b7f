// Words in the page's address that the game cannot use get one line saying what was
// expected, as the same flags do on the command line, and no crash.
import { webTest, check } from './lib/run.mjs';

const CASES = [
  { query: '?level=99999', says: [/99999/, /no such level/, /expected 0 to \d+/] },
  { query: '?level=abc', says: [/"?abc"?/, /level number/] },
  { query: '?lang=Klingon', says: [/Klingon/, /English or Russian/] },
];

webTest('web address', async ({ server, page }) => {
  for (const c of CASES) {
    await page.goto(server.url + c.query);
    const line = await page.waitForLine((l) => c.says.every((re) => re.test(l.text)), 30000,
      { what: `about ${c.query} matching ${c.says.join(' ')}` });
    await page.sleep(500);
    check(page.errors().length === 0, `${c.query}: the page crashed:\n${page.transcript()}`);
    check(!line.text.includes('\n'), `${c.query}: more than one line: ${line.text}`);
    console.log(`${c.query}: ${line.text}`);
  }
});
