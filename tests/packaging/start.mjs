// Starts an installed or unpacked copy of the program (offscreen, throw-away data
// folder) and checks it comes up: its main window's bridge answers and the notices
// file it ships is served to the interface. Usage: node start.mjs PROGRAM
import { startApp } from '../e2e/harness.mjs';

const program = process.argv[2];
if (!program) {
  console.error('usage: start.mjs PROGRAM');
  process.exit(2);
}
const app = await startApp({ program });
try {
  const page = await app.page('main');
  const notices = await page.evaluate(async () => {
    const r = await fetch('/third-party-notices.json');
    return r.ok ? (await r.json()).counts : { status: r.status };
  });
  if (!(notices?.interface > 0 && notices?.host > 0)) {
    throw new Error(`the notices file is not served: ${JSON.stringify(notices)}`);
  }
  console.log(`${program} started; its notices name ${notices.interface} + ${notices.host} components`);
} catch (e) {
  console.error(`${program} did not come up: ${e.message}\n${app.stderr()}`);
  process.exitCode = 1;
} finally {
  await app.stop();
}
