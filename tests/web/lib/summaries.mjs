// Holds a page's summary line against the native run's of the same level. The two
// builds compute bit for bit alike (neither fuses a multiply and an add: x86-64's
// baseline and WebAssembly have no such instruction), so the whole line must match:
// the frames, the game time and the state hash too, not only the outcome.
import { check } from './run.mjs';

const OUTCOME = ['level', 'result', 'score', 'passes'];

export function compareSummaries(webLine, nativeLine) {
  const web = JSON.parse(webLine), native = JSON.parse(nativeLine);
  for (const field of OUTCOME)
    check(web[field] === native[field],
      `"${field}" differs: the page ${JSON.stringify(web[field])}, native ${JSON.stringify(native[field])}\n  page:   ${webLine}\n  native: ${nativeLine}`);
  check(webLine === nativeLine, `the same outcome, but the runs went apart:\n  page:   ${webLine}\n  native: ${nativeLine}`);
}
