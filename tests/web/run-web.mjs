// `make run-web`: serves WEB_DIR on 127.0.0.1 and a free port, then opens it in the desktop's
// browser when there is a display; without one in headless Chromium, which saves
// WEB_DIR/screenshot.png after the first frames and prints the page's console lines.
// Usage: node run-web.mjs WEB_DIR
import { spawn } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { canvasPicture, launchBrowser, openDemo, serve, waitForFrames } from './browser.mjs';

const webDir = resolve(process.argv[2] ?? 'build/web');
const server = await serve(webDir);
console.log(`Serving ${webDir} at ${server.url}`);

if (process.env.DISPLAY && !process.env.RUN_WEB_HEADLESS) {
  // xdg-open hands the page to the desktop's browser and returns; serve until interrupted.
  // What it says goes to a file, shown when it fails (no browser, none that starts): a browser
  // it runs in the foreground keeps writing there after this process has ended.
  const logDir = mkdtempSync(join(tmpdir(), 'spheres-run-web-'));
  const log = join(logDir, 'xdg-open.log');
  const output = openSync(log, 'w');
  const opener = spawn('xdg-open', [server.url], { stdio: ['ignore', output, output], detached: true });
  closeSync(output);
  opener.on('error', (error) => {
    console.error(`run-web: could not run xdg-open (${error.message}).`);
    console.log(`Open ${server.url} in a browser.`);
  });
  opener.on('exit', (code, signal) => {
    const said = readFileSync(log, 'utf8');
    rmSync(logDir, { recursive: true, force: true });
    if (code === 0) return;
    const how = signal ? `was ended by ${signal}` : `exited with status ${code}`;
    console.error(`run-web: the browser did not start: xdg-open ${how}.`);
    for (const line of said.slice(-4000).split('\n')) {
      if (line.trim() !== '') console.error(`  ${line}`);
    }
    console.log(`Open ${server.url} in a browser.`);
  });
  console.log('Press Ctrl-C to stop the server.');
  process.on('SIGINT', async () => {
    await server.close();
    process.exit(0);
  });
} else {
  console.log('No display: opening the page in headless Chromium');
  const browser = await launchBrowser();
  let status = 0;
  try {
    const { page, lines } = await openDemo(browser.browser, server.url);
    // Past the first one-second interval, so the overlay shows a measured frame rate.
    await waitForFrames(page, 1);
    await new Promise((done) => setTimeout(done, 1500));
    const screenshot = join(webDir, 'screenshot.png');
    await canvasPicture(page, screenshot);
    for (const line of lines) console.log(line);
    console.log(`run-web: screenshot saved to ${screenshot}`);
  } catch (error) {
    console.error(`run-web: ${error.message}`);
    status = 1;
  } finally {
    await browser.close();
    await server.close();
  }
  process.exit(status);
}
