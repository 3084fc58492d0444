// Serving build/web on loopback and starting headless Chromium for it, shared by the
// end-to-end test and `make run-web`.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  // Browsers compile a module while it downloads only when it is named as wasm.
  '.wasm': 'application/wasm',
  '.bmp': 'image/bmp',
  '.png': 'image/png',
};

// A static server for `dir` on 127.0.0.1 and a free port. Files named in `hidden` answer
// 404, as on a server where they were never put; those named in `replaced` answer with the
// bytes given there. Resolves to { url, close }.
export function serve(dir, { hidden = [], replaced = {} } = {}) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const name = path === '/' ? 'index.html' : normalize(path).replace(/^[/\\]+/, '');
    const file = join(dir, name);
    let body = null;
    if (name in replaced) {
      body = replaced[name];
    } else if (!name.startsWith('..') && !hidden.includes(name)) {
      try {
        if (statSync(file).isFile()) body = readFileSync(file);
      } catch {
        body = null;
      }
    }
    if (body === null) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream',
      'Content-Length': body.length,
      'Cache-Control': 'no-store',
    });
    response.end(body);
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        // Keep-alive connections would hold the close back until they time out.
        close: () => new Promise((done) => {
          server.close(done);
          server.closeAllConnections();
        }),
      });
    });
  });
}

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
// runs in the page before any of its scripts. Resolves to { page, lines }.
export async function openDemo(browser, url, { beforeLoad = null } = {}) {
  const page = await browser.newPage();
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  const lines = [];
  page.on('console', (message) => {
    if (message.type() === 'log' || message.type() === 'warn') lines.push(message.text());
  });
  page.on('pageerror', (error) => lines.push(`[page error] ${error.message}`));
  await page.goto(url);
  return { page, lines };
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
