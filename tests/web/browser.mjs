// Serving build/web on loopback and starting headless Chromium for it, shared by the
// end-to-end test and `make run-web`.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from './static-server.mjs';

// The static server, here too for the callers that also start a browser.
export { serve };

// The Chromium to drive: $CHROMIUM, else the first of the usual names on the PATH.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome', 'chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no Chromium found: install it (scripts/install-deps.sh --web) or set CHROMIUM');
}

// Headless Chromium with WebGL 2 on SwiftShader, its software renderer, since test machines
// have no GPU; `webgl2: false` starts one without WebGL 2. The profile is a fresh folder, and
// nothing reaches the network. Resolves to { browser, close }.
export async function launchBrowser({ webgl2 = true } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'spheres-chromium-'));
  const args = [
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--no-first-run',
    '--no-default-browser-check',
    `--user-data-dir=${profile}`,
  ];
  if (!webgl2) args.push('--disable-webgl2');
  // Chromium's sandbox refuses to start as root; users are not root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    defaultViewport: { width: 1600, height: 1000 },
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens `url` in a new page and collects what the program prints, in order; `beforeLoad`
// runs in the page before any of its scripts, given `beforeLoadArgs`; `viewport`
// (puppeteer's) replaces the browser's; `prepare(page)` runs just before the page is loaded,
// its result returned as `prepared`. Resolves to { page, lines, prepared }.
export async function openDemo(browser, url,
    { beforeLoad = null, beforeLoadArgs = [], viewport = null, prepare = null } = {}) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad, ...beforeLoadArgs);
  const lines = [];
  page.on('console', (message) => {
    if (message.type() === 'log' || message.type() === 'warn') lines.push(message.text());
  });
  page.on('pageerror', (error) => lines.push(`[page error] ${error.message}`));
  const prepared = prepare ? await prepare(page) : undefined;
  await page.goto(url);
  return { page, lines, prepared };
}

// Runs `use` on what `open` resolves to, then `close`s it however `use` ends; when `use`
// fails, its error is the one reported, not a failure to close after it.
async function using(open, close, use) {
  const resource = await open();
  let result;
  try {
    result = await use(resource);
  } catch (error) {
    await close(resource).catch(() => {});
    throw error;
  }
  await close(resource);
  return result;
}

// `use(browser)` with a browser of launchBrowser's `options`, closed afterwards.
export function withBrowser(options, use) {
  return using(() => launchBrowser(options), (launched) => launched.close(),
      (launched) => use(launched.browser));
}

// `use({ page, lines, prepared })` with the demo opened at `url` by openDemo's `options`;
// the page is closed afterwards.
export function withPage(browser, url, options, use) {
  return using(() => openDemo(browser, url, options), ({ page }) => page.close(), use);
}

// `use({ page, lines, prepared, server })` with `dir` served by serve's `served` options and
// the demo opened at `path` there; page and server are closed afterwards.
export function withServedPage(browser, dir, { served = {}, path = '/', ...options }, use) {
  return using(() => serve(dir, served), (server) => server.close(),
      (server) => withPage(browser, new URL(path, server.url).href, options,
          (opened) => use({ ...opened, server })));
}

// Resolves once the demo has drawn `count` frames in all, or rejects after `timeout` ms.
export async function waitForFrames(page, count, timeout = 30000) {
  await page.waitForFunction((n) => window.spheresFrames && window.spheresFrames.count >= n,
      { timeout, polling: 50 }, count);
}

// The canvas as PNG bytes, as the page shows it.
export async function canvasPicture(page, path) {
  const canvas = await page.$('#canvas');
  return canvas.screenshot({ path, type: 'png' });
}
