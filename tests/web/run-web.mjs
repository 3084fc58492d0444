// `make run-web`: serves WEB_DIR on 127.0.0.1 and a free port, then opens it in the desktop's
// browser when there is a display; without one in headless Chromium, which saves
// WEB_DIR/screenshot.png after the first frames and prints the page's console lines.
// Usage: node run-web.mjs WEB_DIR
import { spawn } from 'node:child_process';
import { join, resolve } from 'node:path';
import { canvasPicture, launchBrowser, openDemo, serve, waitForFrames } from './browser.mjs';

const webDir = resolve(process.argv[2] ?? 'build/web');
const server = await serve(webDir);
console.log(`Serving ${webDir} at ${server.url}`);

if (process.env.DISPLAY && !process.env.RUN_WEB_HEADLESS) {
  // xdg-open hands the page to the desktop's browser and returns; serve until interrupted.
  spawn('xdg-open', [server.url], { stdio: 'ignore', detached: true })
      .on('error', () => console.log(`Open ${server.url} in a browser.`))
      .unref();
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
