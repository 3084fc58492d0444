// `make bench-web`: the page against its floor in headless Chromium (SwiftShader), and the first
// frame of each way of delivering the texture on an emulated slow link.
// Usage: node bench-web.mjs WEB_DIR FLOOR_DIR WORK_DIR [DESKTOP_PICTURES_DIR]
//   WEB_DIR   the page as built (build/web)
//   FLOOR_DIR holds meshes.bin, the demo's meshes for the floor page (floor.html, beside this)
//   WORK_DIR  where the other deliveries' files are made and the pictures are left
// Frame costs: the demo page and the floor page are open in one browser and measured in turn,
// half a second each, the other page's frames held back meanwhile; each mode gets 9 such pairs
// and the median of their ratios. First frames: every load in a browser context of its own, so
// with an empty cache, in a browser already running, as a learner's is; the page as built also
// in a browser started for the load (its GPU process cold too). The link is shaped through
// the DevTools protocol.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
// The browser driver and the picture helpers of the web tests, as installed there by npm ci.
const require = createRequire(join(here, '../../tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const { findChromium } = await import('../../tests/web/browser.mjs');
const { differingShare, meanBrightness, readPicture, regions } =
    await import('../../tests/web/pictures.mjs');

const [webDir, floorDir, workDir, desktopDir] = process.argv.slice(2).map((path) => resolve(path));
if (!webDir || !floorDir || !workDir) {
  console.error('usage: bench-web.mjs WEB_DIR FLOOR_DIR WORK_DIR [DESKTOP_PICTURES_DIR]');
  process.exit(2);
}
mkdirSync(workDir, { recursive: true });

const pairs = Number(process.env.BENCH_WEB_PAIRS ?? 9);
const loads = Number(process.env.BENCH_WEB_LOADS ?? 5);
const frameTarget = 1.15;
const firstFrameTarget = 1000;
// 10 Mbit/s both ways, 40 ms added to every request.
const link = { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 };

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.bmp': 'image/bmp',
  '.jpg': 'image/jpeg',
  '.webp': 'image/webp',
  '.bin': 'application/octet-stream',
};

// A static server on loopback: `routes` maps a path to { file } or { bytes, type }; paths not
// in it answer 404. With `gzip`, every answer travels gzip-compressed; with `precompressed`, a
// file's NAME.gz beside it travels instead when there is one, as tests/web/static-server.mjs
// and hosts that serve precompressed files send it.
// `sent` counts the bytes of the bodies sent, the page's weight on the wire.
function serve(routes, { gzip = false, precompressed = false } = {}) {
  const cache = new Map();
  const counter = { sent: 0 };
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://x').pathname;
    const route = routes[path === '/' ? '/index.html' : path];
    if (!route) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
      return;
    }
    const packed = precompressed && route.file && existsSync(`${route.file}.gz`) &&
        /gzip/.test(request.headers['accept-encoding'] ?? '');
    if (!cache.has(path)) {
      const raw = packed ? readFileSync(`${route.file}.gz`) : route.bytes ?? readFileSync(route.file);
      cache.set(path, gzip ? gzipSync(raw, { level: 9 }) : raw);
    }
    const body = cache.get(path);
    const headers = {
      'Content-Type': route.type ?? contentTypes[extname(route.file ?? path)] ?? 'application/octet-stream',
      'Content-Length': body.length,
      'Cache-Control': 'no-store',
    };
    if (gzip || packed) headers['Content-Encoding'] = 'gzip';
    response.writeHead(200, headers);
    response.end(body);
    counter.sent += body.length;
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => done({
      url: `http://127.0.0.1:${server.address().port}/`,
      counter,
      close: () => new Promise((closed) => {
        server.close(closed);
        server.closeAllConnections();
      }),
    }));
  });
}

function pageRoutes(overrides = {}) {
  const routes = {};
  for (const name of ['index.html', 'page.js', 'spheres.js', 'spheres.wasm', 'earth2048.jpg',
    'earth2048.bmp']) {
    routes[`/${name}`] = { file: join(webDir, name) };
  }
  for (const [name, route] of Object.entries(overrides)) {
    if (route === null) delete routes[`/${name}`];
    else routes[`/${name}`] = route;
  }
  routes['/floor/index.html'] = { file: join(here, 'floor.html') };
  routes['/floor/'] = routes['/floor/index.html'];
  routes['/floor/meshes.bin'] = { file: join(floorDir, 'meshes.bin') };
  routes['/floor/earth2048.bmp'] = { file: join(webDir, 'earth2048.bmp') };
  return routes;
}

async function launch(extraArgs = []) {
  const profile = join(workDir, `profile-${process.pid}-${Date.now()}`);
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-quic', '--no-first-run', '--no-default-browser-check',
    `--user-data-dir=${profile}`, ...extraArgs];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args,
    dumpio: Boolean(process.env.BENCH_WEB_DUMPIO),
    defaultViewport: { width: 1600, height: 1000 } });
  return {
    browser,
    close: async () => {
      await browser.close();
      execFileSync('rm', ['-rf', profile]);
    },
  };
}

// Counts a page's animation frames and can hold them back: both pages draw from
// requestAnimationFrame, the demo through Emscripten's main loop.
function frameCounter() {
  const original = window.requestAnimationFrame.bind(window);
  const frames = { count: 0, paused: false, held: [], stamps: null };
  window.benchFrames = frames;
  window.requestAnimationFrame = (callback) => original((time) => {
    if (frames.paused) {
      frames.held.push(callback);
      return;
    }
    frames.count += 1;
    frames.stamps?.push(performance.now());
    callback(time);
  });
  // Waits until the GPU process has done everything asked of the page's WebGL context so far:
  // frames are asked for faster than they are drawn, and the work queued by one page must
  // not be counted as the other page's.
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    const context = getContext.apply(this, args);
    if (args[0] === 'webgl2' && context && this.id === 'canvas') frames.gl = context;
    return context;
  };
  frames.drain = () => {
    frames.gl?.readPixels(0, 0, 1, 1, frames.gl.RGBA, frames.gl.UNSIGNED_BYTE, new Uint8Array(4));
  };
  frames.resume = () => {
    frames.paused = false;
    const held = frames.held;
    frames.held = [];
    for (const callback of held) window.requestAnimationFrame(callback);
  };
}

// The CPU time, in ns, that the browser's processes (every thread: the page's, the GPU
// process's, SwiftShader's) have run so far, from Linux's scheduler statistics.
function browserCpuTime(rootPid) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) if (p === rootPid) return true;
    return false;
  };
  let total = 0;
  for (const pid of parents.keys()) {
    if (!inTree(pid)) continue;
    try {
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        total += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
      }
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

// A page's frames over `ms`: the wall time and the browser's CPU time per frame, in ms. On a
// machine shared with other work the wall time mostly counts the times the browser waited for
// a core; the CPU time is the frame's cost.
async function frameTime(page, ms, rootPid) {
  const start = await page.evaluate(() => {
    window.benchFrames.drain();
    return [window.benchFrames.count, performance.now()];
  });
  const cpuStart = browserCpuTime(rootPid);
  await sleep(ms);
  await page.evaluate(() => { window.benchFrames.paused = true; });
  await sleep(50);
  const end = await page.evaluate(() => {
    window.benchFrames.drain();
    return [window.benchFrames.count, performance.now()];
  });
  const cpuEnd = browserCpuTime(rootPid);
  const count = Math.max(1, end[0] - start[0]);
  return { wall: (end[1] - start[1]) / count, cpu: (cpuEnd - cpuStart) / 1e6 / count };
}

async function measureFrames() {
  const server = await serve(pageRoutes());
  // Frames as fast as the renderer draws them, not at the display's rate.
  const { browser, close } = await launch(['--disable-frame-rate-limit', '--disable-gpu-vsync',
    '--disable-gpu-watchdog']);
  const rootPid = browser.process().pid;
  try {
    const demo = await browser.newPage();
    demo.on('error', (error) => console.error(`the page crashed: ${error.message}`));
    await demo.evaluateOnNewDocument(frameCounter);
    await demo.goto(server.url);
    await demo.waitForFunction(() => window.spheresFrames && window.spheresFrames.count > 10,
        { timeout: 60000, polling: 100 });
    const floor = await browser.newPage();
    floor.on('error', (error) => console.error(`the floor page crashed: ${error.message}`));
    await floor.evaluateOnNewDocument(frameCounter);
    // With the demo's context attributes: multisampling alone would change the cost.
    const attributes = await demo.evaluate(() => JSON.stringify(window.benchFrames.gl.getContextAttributes()));
    await floor.goto(`${server.url}floor/?context=${encodeURIComponent(attributes)}`);
    await floor.waitForFunction(() => window.floor && window.floor.ready, { timeout: 60000, polling: 100 });

    const pressD = async () => {
      await demo.bringToFront();
      await demo.focus('#canvas');
      await demo.keyboard.press('d');
    };
    const modes = [
      { name: 'filled', demo: async () => {}, floor: () => {} },
      { name: 'wireframe', demo: pressD, floor: () => window.floor.setMode(1) },
      { name: 'points', demo: pressD, floor: () => window.floor.setMode(2) },
      {
        name: 'zoomed out (distance 20)',
        demo: async () => {
          await pressD();
          // Up by 80 units: 16 units farther, as the demo's right drag moves them.
          const box = await (await demo.$('#canvas')).boundingBox();
          await demo.mouse.move(box.x + 750, box.y + 400);
          await demo.mouse.down({ button: 'right' });
          for (let step = 1; step <= 4; ++step) await demo.mouse.move(box.x + 750, box.y + 400 - 20 * step);
          await demo.mouse.up({ button: 'right' });
        },
        floor: () => {
          window.floor.setMode(0);
          window.floor.setDistance(20);
        },
      },
    ];
    const results = [];
    for (const mode of modes) {
      for (const page of [demo, floor]) await page.evaluate(() => window.benchFrames.resume());
      await mode.demo();
      await floor.evaluate(mode.floor);
      const ratios = [];
      const times = { demo: [], floor: [] };
      for (let pair = 0; pair < pairs; ++pair) {
        // Alternating which goes first, so a drift of the machine's load falls on both alike.
        const order = pair % 2 ? [['floor', floor], ['demo', demo]] : [['demo', demo], ['floor', floor]];
        const measured = {};
        for (const [name, page] of order) {
          const other = page === demo ? floor : demo;
          await other.evaluate(() => { window.benchFrames.paused = true; });
          // Only the page in front draws at full speed.
          await page.bringToFront();
          await page.evaluate(() => window.benchFrames.resume());
          await sleep(200);
          measured[name] = await frameTime(page, 800, rootPid);
        }
        if (process.env.BENCH_WEB_TIMELINE) {
          console.log(`  ${mode.name}: page ${JSON.stringify(measured.demo)}, floor ${JSON.stringify(measured.floor)}`);
        }
        times.demo.push(measured.demo);
        times.floor.push(measured.floor);
        ratios.push(measured.demo.cpu / measured.floor.cpu);
      }
      results.push({
        name: mode.name,
        demo: { cpu: median(times.demo.map((t) => t.cpu)), wall: median(times.demo.map((t) => t.wall)) },
        floor: { cpu: median(times.floor.map((t) => t.cpu)), wall: median(times.floor.map((t) => t.wall)) },
        ratio: median(ratios),
        spread: [Math.min(...ratios), Math.max(...ratios)],
      });
    }
    return results;
  } finally {
    await close();
    await server.close();
  }
}

// The other deliveries' texture files, made from the committed BMP with ImageMagick.
function makeDeliveries() {
  const source = join(webDir, 'earth2048.bmp');
  const make = (name, args) => {
    const output = join(workDir, name);
    execFileSync('convert', [source, '-strip', ...args, output]);
    return output;
  };
  const webp = make('earth2048-lossless.webp', ['-define', 'webp:lossless=true']);
  const small = make('earth1024-q85.jpg', ['-resize', '1024x512', '-quality', '85']);
  // Each delivery: how the page's files are served. The page asks for earth2048.jpg first and
  // for earth2048.bmp when there is none; the browser decodes whatever image format it gets.
  return [
    { name: 'BMP as is', overrides: { 'earth2048.jpg': null } },
    { name: 'BMP, gzip on the wire', overrides: { 'earth2048.jpg': null }, gzip: true },
    { name: 'WebP lossless', overrides: { 'earth2048.jpg': { file: webp, type: 'image/webp' } } },
    { name: 'JPEG q85, 1024 x 512', overrides: { 'earth2048.jpg': { file: small } } },
    { name: 'JPEG q85, program uncompressed', overrides: {} },
    { name: 'JPEG q85, program as .gz (the page as built)', overrides: {}, precompressed: true,
      chosen: true },
  ];
}

// A browser for loads: started, and shown a page once, as one a learner has open.
async function runningBrowser() {
  const started = await launch();
  const page = await started.browser.newPage();
  await page.goto('data:text/html,<title>start</title><p>A page before the demo.</p>');
  await sleep(500);
  await page.close();
  return started;
}

// One load on the shaped link with an empty cache, in a new browser context of `browser` or,
// without one, in a browser started for it: the time of the first frame from the start of
// navigation, the bytes that crossed the wire, and the picture after a few frames.
async function loadOnce(delivery, pictureName, running = null) {
  const server = await serve(pageRoutes(delivery.overrides), {
    gzip: delivery.gzip, precompressed: delivery.precompressed,
  });
  const started = running ? null : await launch();
  const context = running ? await running.browser.createBrowserContext() : null;
  try {
    const page = await (context ?? started.browser).newPage();
    const session = await page.createCDPSession();
    await session.send('Network.enable');
    await session.send('Network.setCacheDisabled', { cacheDisabled: true });
    await session.send('Network.emulateNetworkConditions', link);
    const lines = [];
    page.on('console', (message) => lines.push(message.text()));
    await page.goto(server.url);
    await page.waitForFunction(() => window.spheresFrames && window.spheresFrames.count >= 1,
        { timeout: 60000, polling: 20 });
    const first = await page.evaluate(() => window.spheresFrames.first);
    const weight = server.counter.sent;
    if (process.env.BENCH_WEB_TIMELINE) {
      const entries = await page.evaluate(() => performance.getEntriesByType('resource').map(
          (entry) => `${entry.name.replace(/.*\//, '')} ${entry.startTime.toFixed(0)}-${entry.responseEnd.toFixed(0)}`));
      console.log(`  ${delivery.name}: ${entries.join(', ')}, first frame ${first.toFixed(0)}`);
    }
    await page.waitForFunction(() => window.spheresFrames.count >= 5, { timeout: 60000 });
    const canvas = await page.$('#canvas');
    const picture = await canvas.screenshot({ path: join(workDir, `${pictureName}.png`), type: 'png' });
    return { first, weight, picture: readPicture(picture), lines };
  } finally {
    await context?.close();
    await started?.close();
    await server.close();
  }
}

// The share of pixels off the desktop's filled picture by more than the web test allows, and
// the worst sphere brightness difference as a share of the desktop's.
function againstDesktop(picture) {
  const path = desktopDir && join(desktopDir, 'fill.png');
  if (!path || !existsSync(path)) return null;
  const reference = readPicture(path);
  const brightness = ['leftSphere', 'middleSphere', 'rightSphere'].map((key) => {
    const d = meanBrightness(reference, regions[key]);
    return Math.abs(meanBrightness(picture, regions[key]) - d) / d;
  });
  return { share: differingShare(reference, picture), brightness: Math.max(...brightness) };
}

const only = process.env.BENCH_WEB_ONLY;  // "frames" or "loads" for one half
const frames = only === 'loads' ? [] : await measureFrames();
let failed = false;
if (frames.length > 0) {
  console.log(`Frame cost of the page against the floor page: the browser's CPU time per frame ` +
      `(wall time per frame beside it), medians of ${pairs} pairs, headless Chromium, SwiftShader, ` +
      '1500 x 500:');
  console.log('| frames | page CPU ms (wall) | floor CPU ms (wall) | ratio (spread) | target |');
  console.log('|---|---|---|---|---|');
}
for (const result of frames) {
  const ok = result.ratio <= frameTarget;
  failed ||= !ok;
  const show = (t) => `${t.cpu.toFixed(2)} (${t.wall.toFixed(2)})`;
  console.log(`| ${result.name} | ${show(result.demo)} | ${show(result.floor)} | ` +
      `${result.ratio.toFixed(3)} (${result.spread.map((r) => r.toFixed(2)).join('-')}) | ` +
      `<= ${frameTarget}${ok ? '' : ' MISSED'} |`);
}

console.log('');
console.log(`First frame on a ${link.downloadThroughput * 8 / 1e6} Mbit/s, ${link.latency} ms link, ` +
    `empty cache, in a running browser, median of ${loads} loads (and in a browser started ` +
    'for each load):');
console.log('| delivery | page weight KB | first frame ms (each) | off the desktop picture | target |');
console.log('|---|---|---|---|---|');
for (const delivery of only === 'frames' ? [] : makeDeliveries()) {
  const runs = [];
  const pictureName = `first-${delivery.name.replace(/[^a-z0-9]+/gi, '-')}`;
  const running = await runningBrowser();
  try {
    for (let i = 0; i < loads; ++i) runs.push(await loadOnce(delivery, pictureName, running));
  } finally {
    await running.close();
  }
  const first = median(runs.map((run) => run.first));
  let cold = '';
  if (delivery.chosen) {
    const coldRuns = [];
    for (let i = 0; i < loads; ++i) coldRuns.push(await loadOnce(delivery, `${pictureName}-cold`));
    cold = ` (started browser: ${median(coldRuns.map((run) => run.first)).toFixed(0)}; ` +
        `${coldRuns.map((run) => run.first.toFixed(0)).join(', ')})`;
  }
  const compared = againstDesktop(runs.at(-1).picture);
  const shown = compared
    ? `${(compared.share * 100).toFixed(2)} % of pixels, brightness ${(compared.brightness * 100).toFixed(1)} %`
    : 'no desktop picture';
  let target = '';
  if (delivery.chosen) {
    const ok = first <= firstFrameTarget;
    failed ||= !ok;
    target = `<= ${firstFrameTarget}${ok ? '' : ' MISSED'}`;
  }
  const texture = runs.at(-1).lines.find((line) => /texture/.test(line)) ?? '';
  console.log(`| ${delivery.name} | ${(median(runs.map((run) => run.weight)) / 1024).toFixed(0)} | ` +
      `${first.toFixed(0)} (${runs.map((run) => run.first.toFixed(0)).join(', ')})${cold} | ${shown} | ` +
      `${target} |` +
      (/Loaded/.test(texture) ? '' : ` ${texture}`));
}
process.exit(failed ? 1 : 0);
