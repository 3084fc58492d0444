// How the page loads in headless Chromium: the message for each load that fails, a folder
// served under a path of its own with or without its trailing slash, the texture's decode off
// the page's thread, and the published folder (make dist) served as a host would.
// Usage: node loading.mjs WEB_DIR DIST_DIR DESKTOP_PICTURES_DIR OUTPUT_DIR
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gunzipSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import {
  canvasPicture, launchBrowser, serve, waitForFrames, withBrowser, withPage, withServedPage,
} from './browser.mjs';
import { differingShare, pixel, readPicture, regions } from './pictures.mjs';

const [webDir, distDir, desktopDir, outDir] = process.argv.slice(2).map((path) => path && resolve(path));
assert.ok(webDir && distDir && desktopDir && outDir,
    'usage: loading.mjs WEB_DIR DIST_DIR DESKTOP_PICTURES_DIR OUTPUT_DIR');
mkdirSync(outDir, { recursive: true });

const patience = 30000;

// Answers the page's requests by `rule(path)`: { path } fetches that path of the server
// instead, as a host that serves the folder under a path of its own; { abort } drops the
// connection with that error; { respond } answers with puppeteer's response; null passes on.
// Resolves to the page's responses as [path, status], in order.
async function route(page, rule) {
  const answered = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (!url.protocol.startsWith('http')) {
      request.continue();
      return;
    }
    const action = rule(url.pathname);
    if (action?.abort) {
      request.abort(action.abort);
    } else if (action?.respond) {
      request.respond(action.respond);
    } else if (action?.path) {
      request.continue({ url: new URL(action.path, url).href });
    } else {
      request.continue();
    }
  });
  page.on('response', (response) => {
    answered.push([new URL(response.url()).pathname, response.status()]);
  });
  return answered;
}

// A host that serves the folder under `prefix` and nothing outside it: a page that looks for
// its files beside the folder gets 404s.
const underPrefix = (prefix) => (path) => {
  if (path === prefix) return { path: '/' };
  if (path.startsWith(`${prefix}/`)) return { path: path.slice(prefix.length) || '/' };
  return { respond: { status: 404, contentType: 'text/plain', body: 'not here' } };
};

// openDemo's options for a page whose requests `rule` answers; route's responses come back
// as `prepared`.
const routedBy = (rule) => ({ prepare: (page) => route(page, rule) });

// The program cut off just inside a function's body, so that it ends before its last brace
// closes; a cut inside a string would fail as a bad token instead.
function cutShort(program) {
  const text = program.toString('latin1');
  let cut = 0;
  for (const match of text.matchAll(/function\s*[\w$]*\([\w$,]*\)\{/g)) {
    const end = match.index + match[0].length;
    if (end > text.length / 2) break;
    cut = end;
  }
  assert.ok(cut > 0, 'no function in the first half of spheres.js');
  return program.subarray(0, cut);
}

async function messageShown(page) {
  await page.waitForFunction(
      () => getComputedStyle(document.getElementById('message')).display !== 'none',
      { timeout: patience });
  return page.evaluate(() => ({
    text: document.getElementById('message').textContent,
    canvasShown: getComputedStyle(document.getElementById('canvas')).display !== 'none',
  }));
}

// The first frame's picture, which must be the desktop's first view.
async function assertFirstView(page, name) {
  await waitForFrames(page, 3, patience);
  const picture = readPicture(await canvasPicture(page, join(outDir, `${name}.png`)));
  assert.deepEqual(pixel(picture, 750, 250), [255, 255, 255], `${name}: the middle sphere is not drawn`);
  const share = differingShare(readPicture(join(desktopDir, 'fill.png')), picture);
  assert.ok(share <= 0.01, `${name}: ${(share * 100).toFixed(2)} % of the pixels differ from the desktop's`);
}

describe('loading the page', () => {
  let browser;
  let server;
  const program = readFileSync(join(webDir, 'spheres.js'));
  const truncated = cutShort(program);
  before(async () => {
    browser = await launchBrowser();
    server = await serve(webDir);
  });
  after(async () => {
    await server?.close();
    await browser?.close();
  });

  // Each load that can fail, and what the page must say in place of the canvas.
  const failures = [
    ['the page opened as a file', null,
      /opened as a file \(file:\/\/\).*make run-web.*static web server/],
    ['a connection dropped on spheres.wasm',
      (path) => (path === '/spheres.wasm' ? { abort: 'connectionreset' } : null),
      /could not start: spheres\.wasm could not be loaded from http:\/\/[^ ]+\/spheres\.wasm \(the connection failed/],
    ['spheres.wasm missing',
      (path) => (path === '/spheres.wasm' ? { respond: { status: 404, body: '' } } : null),
      /spheres\.wasm could not be loaded .*HTTP 404/],
    ['spheres.wasm that is no program',
      (path) => (path === '/spheres.wasm'
        ? { respond: { status: 200, contentType: 'application/wasm', body: 'not wasm' } } : null),
      /spheres\.wasm is not this page's program/],
    ['a connection dropped on spheres.js',
      (path) => (path === '/spheres.js' ? { abort: 'connectionreset' } : null),
      /spheres\.js could not be loaded/],
    ['spheres.js cut short',
      (path) => (path === '/spheres.js' ? {
        respond: { status: 200, contentType: 'text/javascript', body: truncated },
      } : null),
      /spheres\.js did not run/, [/^\[page error\] Unexpected end of input$/]],
    ['page.js missing',
      (path) => (path === '/page.js' ? { respond: { status: 404, body: '' } } : null),
      /page\.js could not be loaded from http:\/\/[^ ]+\/page\.js/],
  ];
  for (const [label, rule, expected, pageErrors = []] of failures) {
    test(`${label}: the page says why the demo did not start`, () => withPage(browser.browser,
        rule ? server.url : pathToFileURL(join(webDir, 'index.html')).href, rule ? routedBy(rule) : {},
        async ({ page, lines }) => {
      const message = await messageShown(page);
      assert.match(message.text, expected);
      assert.ok(!message.canvasShown, 'the black canvas is still there');
      // Said once, in the console too, and nothing thrown past the page but the broken
      // script's own error.
      assert.deepEqual(lines.filter((line) => line.startsWith('[ERROR]')), [`[ERROR] ${message.text}`]);
      const thrown = lines.filter((line) => line.startsWith('[page error]'));
      assert.equal(thrown.length, pageErrors.length, `errors thrown past the page: ${thrown}`);
      pageErrors.forEach((pattern, i) => assert.match(thrown[i], pattern));
      await page.screenshot({ path: join(outDir, `failed-${label.replace(/[^a-z.]+/gi, '-')}.png`) });
    }));
  }

  // Served under a path of its own, with or without the slash: the page finds all its files
  // there (the host answers nothing outside it), and a wasm named another type still runs.
  for (const [label, path, rule] of [
    ['/demo/', '/demo/', underPrefix('/demo')],
    ['/demo without its trailing slash', '/demo', underPrefix('/demo')],
    ['/demo/index.html', '/demo/index.html', underPrefix('/demo')],
    ['a wasm served as text/plain', '/', (requested) => (requested === '/spheres.wasm' ? {
      respond: { status: 200, contentType: 'text/plain', body: readFileSync(join(webDir, 'spheres.wasm')) },
    } : null)],
  ]) {
    test(`${label}: the first frame is drawn`, () => withPage(browser.browser,
        new URL(path, server.url).href, routedBy(rule), async ({ page, lines, prepared: answered }) => {
      await assertFirstView(page, `served-${label.replace(/[^a-z]+/gi, '-')}`);
      assert.deepEqual(answered.filter(([, status]) => status >= 400), []);
      assert.match(lines[14], /^Loaded a texture: ID=[1-9][0-9]*$/);
    }));
  }

  // The JPEG becomes a BMP in a worker; without a 2D OffscreenCanvas the page does it itself.
  for (const [label, withOffscreenCanvas, workers] of [
    ['in a worker', true, 1],
    ['on the page without OffscreenCanvas', false, 0],
  ]) {
    test(`the texture is decoded ${label}`, () => withPage(browser.browser, server.url, {
      beforeLoad: (keep) => {
        if (!keep) delete window.OffscreenCanvas;
        window.workersMade = 0;
        const Original = window.Worker;
        window.Worker = function (...args) {
          window.workersMade += 1;
          return new Original(...args);
        };
      },
      beforeLoadArgs: [withOffscreenCanvas],
    }, async ({ page, lines }) => {
      await assertFirstView(page, `texture-${withOffscreenCanvas ? 'worker' : 'page'}`);
      assert.match(lines[14], /^Loaded a texture: ID=[1-9][0-9]*$/);
      assert.equal(await page.evaluate(() => window.workersMade), workers);
    }));
  }

  test('the console area keeps the last 200 lines', () => withPage(browser.browser, server.url, {},
      async ({ page }) => {
    await waitForFrames(page, 1, patience);
    const shown = await page.evaluate(() => {
      for (let i = 0; i < 500; ++i) Module.print(`line ${i}`);
      return document.getElementById('console').textContent.split('\n');
    });
    // 200 lines, each ended by a newline.
    assert.equal(shown.length, 201);
    assert.equal(shown[0], 'line 300');
    assert.equal(shown[199], 'line 499');
  }));
});

describe('the published folder (make dist)', () => {
  const names = readdirSync(distDir).sort();
  const hashedName = /^(page|spheres|earth2048)\.([0-9a-f]{16})\.(js|wasm|jpg)$/;

  test('holds the page and the files it loads, each named by its content, with gzip copies', () => {
    const files = names.filter((name) => !name.endsWith('.gz'));
    assert.deepEqual(files.map((name) => name.replace(/\.[0-9a-f]{16}\./, '.*.')).sort(),
        ['earth2048.*.jpg', 'index.html', 'page.*.js', 'spheres.*.js', 'spheres.*.wasm']);
    assert.deepEqual(names.filter((name) => name.endsWith('.gz')), files.map((name) => `${name}.gz`));
    const page = readFileSync(join(distDir, 'index.html'), 'utf8');
    for (const name of files) {
      const bytes = readFileSync(join(distDir, name));
      assert.ok(gunzipSync(readFileSync(join(distDir, `${name}.gz`))).equals(bytes), `${name}.gz differs`);
      if (name === 'index.html') continue;
      const [, base, hash, extension] = hashedName.exec(name);
      assert.equal(createHash('sha256').update(bytes).digest('hex').slice(0, 16), hash, `${name}: not its hash`);
      assert.ok(bytes.equals(readFileSync(join(webDir, `${base}.${extension}`))), `${name}: not the build's`);
      assert.ok(page.includes(`'${name}'`), `index.html does not name ${name}`);
    }
    // The build's names are gone from the page's table of files.
    assert.doesNotMatch(page, /["'](page\.js|spheres\.js|spheres\.wasm|earth2048\.jpg)["']/);
  });

  for (const path of ['/spheres/', '/spheres']) {
    test(`served under ${path}: the first frame is drawn, and every request is answered`,
        () => withBrowser({}, (browser) => withServedPage(browser, distDir,
            { path, ...routedBy(underPrefix('/spheres')) }, async ({ page, lines, prepared: answered }) => {
      await assertFirstView(page, `dist-${path.replace(/\W+/g, '-')}`);
      assert.match(lines[14], /^Loaded a texture: ID=[1-9][0-9]*$/);
      assert.deepEqual(answered.filter(([, status]) => status >= 400), []);
      // After the page itself only the hashed files: its icon is its own, no /favicon.ico.
      const fetched = answered.slice(1).map(([name]) => name.split('/').pop());
      assert.ok(fetched.length >= 4 && fetched.every((name) => hashedName.test(name)),
          `fetched ${fetched.join(', ')}`);
      await page.screenshot({ path: join(outDir, `dist-page-${path.replace(/\W+/g, '-')}.png`) });
    })));
  }
});
