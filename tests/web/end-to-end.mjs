// End-to-end test of the browser build in headless Chromium: the page served from build/web,
// driven by keys and drags as a user would, its pictures compared with the desktop's.
// Usage: node end-to-end.mjs WEB_DIR DESKTOP_PICTURES_DIR OUTPUT_DIR
// The desktop pictures are those of the desktop end-to-end test (tests/app/end-to-end.sh),
// which makes the same inputs; every browser picture is left in OUTPUT_DIR to look at.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  canvasPicture, launchBrowser, waitForFrames, withBrowser, withServedPage,
} from './browser.mjs';
import {
  differingShare, edgeContrast, litBox, meanBrightness, pixel, readPicture, regions, scaled,
} from './pictures.mjs';

const [webDir, desktopDir, outDir] = process.argv.slice(2).map((path) => resolve(path));
assert.ok(webDir && desktopDir && outDir, 'usage: end-to-end.mjs WEB_DIR DESKTOP_PICTURES_DIR OUTPUT_DIR');
mkdirSync(outDir, { recursive: true });

// Software WebGL on a busy machine is slow; no single wait may take longer.
const patience = 30000;

const expectedReport = [
  '===== Sphere =====',
  '        Radius: 1',
  '  Sector Count: 36',
  '   Stack Count: 18',
  'Smooth Shading: true',
  '       Up Axis: Y',
  'Triangle Count: 1224',
  '   Index Count: 3672',
  '  Vertex Count: 703',
  '  Normal Count: 703',
  'TexCoord Count: 703',
];

// An uncompressed 8-bit BMP of vertical stripes, values 0 to 255 left to right; the program
// reads the values as grey (the colour table is not read).
function greyBmp(width = 256, height = 64) {
  const table = 256 * 4;
  const offset = 14 + 40 + table;
  const file = Buffer.alloc(offset + width * height);
  file.write('BM', 0, 'latin1');
  file.writeUInt32LE(file.length, 2);
  file.writeUInt32LE(offset, 10);
  file.writeUInt32LE(40, 14);
  file.writeInt32LE(width, 18);
  file.writeInt32LE(height, 22);
  file.writeUInt16LE(1, 26);
  file.writeUInt16LE(8, 28);
  file.writeUInt32LE(256, 46);
  for (let i = 0; i < 256; ++i) file.writeUInt32LE(i * 0x010101, 54 + i * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) file[offset + y * width + x] = Math.floor((x * 256) / width);
  }
  return file;
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The browser the tests share; launched below.
let shared;

// `use({ page, lines, server })` on the page served from webDir (withServedPage's options) in
// `browser`, once it has drawn `frames` frames; page and server are closed however `use` ends.
function withDemo({ browser = shared.browser, frames = 1, ...options }, use) {
  return withServedPage(browser, webDir, options, async (demo) => {
    if (frames > 0) await waitForFrames(demo.page, frames, patience);
    return use(demo);
  });
}

const touchScreen = { width: 1600, height: 1000, hasTouch: true };

// How many frames the demo draws in the next `ms` milliseconds.
async function framesDrawnIn(page, ms) {
  const count = () => page.evaluate(() => window.spheresFrames.count);
  const start = await count();
  await sleep(ms);
  return await count() - start;
}

// Resolves once the program has printed `line`; fails with `message` after `patience` ms.
async function waitForLine(lines, line, message) {
  const deadline = Date.now() + patience;
  while (!lines.includes(line)) {
    assert.ok(Date.now() < deadline, message);
    await sleep(100);
  }
}

// Counts the GL objects the page deletes, so that Escape's release can be seen.
function countDeletions() {
  window.spheresDeleted = { buffers: 0, vertexArrays: 0, textures: 0 };
  const proto = WebGL2RenderingContext.prototype;
  for (const [method, key] of [['deleteBuffer', 'buffers'], ['deleteVertexArray', 'vertexArrays'],
    ['deleteTexture', 'textures']]) {
    const original = proto[method];
    proto[method] = function (object) {
      if (object) window.spheresDeleted[key] += 1;
      return original.call(this, object);
    };
  }
}

async function shot(page, name) {
  return readPicture(await canvasPicture(page, join(outDir, `${name}.png`)));
}

// The picture once `region` differs from `before` and has then held still: the scene changes
// only on input, and every input here changes the region it is checked on.
async function shotAfterChange(page, name, before, region) {
  const deadline = Date.now() + patience;
  let picture = await shot(page, name);
  while (differingShare(before, picture, { region, tolerance: 8 }) < 0.002) {
    assert.ok(Date.now() < deadline, `${name}: no change within ${patience} ms`);
    await sleep(100);
    picture = await shot(page, name);
  }
  for (;;) {
    await sleep(200);
    const next = await shot(page, name);
    if (differingShare(picture, next, { region, tolerance: 8 }) < 0.002) return next;
    assert.ok(Date.now() < deadline, `${name}: still changing after ${patience} ms`);
    picture = next;
  }
}

// A drag in canvas coordinates, in steps, as the desktop test makes it.
async function drag(page, button, x, y, dx, dy) {
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.move(box.x + x, box.y + y);
  await page.mouse.down({ button });
  await page.mouse.move(box.x + x + dx / 2, box.y + y + dy / 2);
  await page.mouse.move(box.x + x + dx, box.y + y + dy);
  await page.mouse.up({ button });
}

async function press(page, key) {
  await page.focus('#canvas');
  await page.keyboard.press(key);
}

function desktop(name) {
  return readPicture(join(desktopDir, `${name}.png`));
}

// How far a browser picture is from the desktop's: the share of differing pixels overall and
// the mean brightness of each sphere, both printed for the record.
function compareWithDesktop(name, picture) {
  const reference = desktop(name);
  const share = differingShare(reference, picture);
  const means = ['leftSphere', 'middleSphere', 'rightSphere'].map((key) => [
    meanBrightness(reference, regions[key]), meanBrightness(picture, regions[key])]);
  console.log(`# ${name}: ${(share * 100).toFixed(2)} % of pixels differ from the desktop's; ` +
      `sphere brightness desktop/browser ${means.map(([d, b]) => `${d.toFixed(3)}/${b.toFixed(3)}`).join(', ')}`);
  return { share, means };
}

function assertLikeDesktop(name, picture, maxShare) {
  const { share, means } = compareWithDesktop(name, picture);
  assert.ok(share <= maxShare, `${name}: ${(share * 100).toFixed(2)} % of pixels differ, more than ${maxShare * 100} %`);
  for (const [d, b] of means) {
    assert.ok(Math.abs(d - b) <= 0.1 * d + 0.005, `${name}: sphere brightness ${b} against the desktop's ${d}`);
  }
}

describe('the page in headless Chromium', () => {
  before(async () => {
    shared = await launchBrowser();
  });
  after(async () => {
    await shared?.close();
  });

  test('a normal run: lines, pictures, keys, drags and Escape',
      () => withDemo({ beforeLoad: countDeletions }, async ({ page, lines }) => {
    const firstFrame = await page.evaluate(() => window.spheresFrames.first);
    console.log(`# time from page load to the first frame: ${firstFrame.toFixed(0)} ms`);

    assert.deepEqual(lines.slice(0, 11), expectedReport);
    assert.equal(lines[11], 'GLFW window is created: 1500x500 (Framebuffer: 1500x500)');
    assert.match(lines[12], /^OpenGL Version: OpenGL ES 3\.0 \(WebGL 2\.0/);
    assert.match(lines[13], /^GLSL Version: OpenGL ES GLSL ES 3\.00 \(WebGL GLSL ES 3\.00/);
    assert.match(lines[14], /^Loaded a texture: ID=[1-9][0-9]*$/);
    assert.equal(lines.length, 15, `unexpected lines: ${lines.slice(15).join(' | ')}`);
    // The same lines under the canvas.
    const shown = await page.$eval('#console', (element) => element.textContent);
    assert.equal(shown, `${lines.join('\n')}\n`);

    // Past the first one-second interval, so the overlay shows a measured rate.
    const rate = await framesDrawnIn(page, 3000) / 3;
    console.log(`# frame rate: ${rate.toFixed(1)} frames per second`);

    const fill = await shot(page, 'fill');
    assert.deepEqual(pixel(fill, 750, 250), [255, 255, 255], 'the middle sphere centre is not white');
    assert.deepEqual(pixel(fill, 750, 480), [0, 0, 0], 'the background is not black');
    assertLikeDesktop('fill', fill, 0.01);
    // The figures in white, as on the desktop, pixel for pixel.
    assert.ok(differingShare(desktop('fill'), fill, { region: regions.figures, tolerance: 0 }) === 0,
        'the figures differ from the desktop\'s');

    // Keys are the demo's only while the canvas has focus.
    await page.$eval('#canvas', (element) => element.blur());
    await page.keyboard.press('d');
    await sleep(500);
    assert.ok(differingShare(fill, await shot(page, 'unfocused-d'), { tolerance: 0 }) === 0,
        'D reached the demo without the canvas having focus');

    await press(page, 'd');
    const wireframe = await shotAfterChange(page, 'wireframe', fill, regions.middleSphere);
    assertLikeDesktop('wireframe', wireframe, 0.05);
    await press(page, 'd');
    const points = await shotAfterChange(page, 'points', wireframe, regions.middleSphere);
    assertLikeDesktop('points', points, 0.05);
    await press(page, 'd');
    const fillAgain = await shotAfterChange(page, 'fill-again', points, regions.middleSphere);
    assert.ok(differingShare(fill, fillAgain, { tolerance: 0 }) === 0, 'three D presses do not return to filled');

    await press(page, ' ');
    const insideOut = await shotAfterChange(page, 'inside-out', fillAgain, regions.rightSphere);
    assertLikeDesktop('inside-out', insideOut, 0.01);
    await press(page, ' ');
    const outsideAgain = await shotAfterChange(page, 'outside-again', insideOut, regions.rightSphere);
    assert.ok(differingShare(fill, outsideAgain, { tolerance: 0 }) === 0, 'Space twice does not restore the spheres');

    await drag(page, 'left', 1179, 250, 90, 40);
    const turned = await shotAfterChange(page, 'turned', outsideAgain, regions.rightSphere);
    assertLikeDesktop('turned', turned, 0.01);
    // About its own centre: the outline stays where it was, the picture on it moves.
    assert.deepEqual(litBox(turned, regions.rightSphere), litBox(fill, regions.rightSphere));

    // Up by 40 units: 8 units farther, as on the desktop; then down by 50: 10 units nearer,
    // 2 units from the eye, half the distance of the start.
    await drag(page, 'right', 750, 300, 0, -40);
    const farther = await shotAfterChange(page, 'farther', turned, regions.middleSphere);
    assertLikeDesktop('farther', farther, 0.01);
    await drag(page, 'right', 750, 200, 0, 50);
    const nearer = await shotAfterChange(page, 'nearer', farther, regions.middleSphere);
    const start = litBox(fill, regions.middleSphere);
    const near = litBox(nearer, { x: 450, y: 0, w: 600, h: 500 });
    assert.ok(near.right - near.left > 1.5 * (start.right - start.left), 'the spheres are not nearer');

    await press(page, 'Escape');
    await page.waitForFunction(() => window.spheresDeleted.textures > 0, { timeout: patience });
    await sleep(500);
    assert.equal(lines.at(-1), 'Terminate program');
    assert.equal(lines.length, 16);
    const deleted = await page.evaluate(() => window.spheresDeleted);
    assert.deepEqual(deleted, { buffers: 4, vertexArrays: 2, textures: 1 });
    // The loop has stopped: no more frames.
    assert.equal(await framesDrawnIn(page, 500), 0);
    // The page says so, and the canvas keeps its place instead of shrinking to a pixel.
    const ended = await page.$eval('#notice', (element) => ({
      text: element.textContent, shown: !element.hidden }));
    assert.ok(ended.shown, 'no line after Escape');
    assert.match(ended.text, /The demo has ended.*Reload the page to start it again/);
    const box = await (await page.$('#canvas')).boundingBox();
    assert.deepEqual([box.width, box.height], [1500, 500]);
    await page.screenshot({ path: join(outDir, 'ended.png') });
  }));

  // Short enough for the page to scroll.
  test('Space, D and the arrows do not scroll the page, and Tab leaves the canvas',
      () => withDemo({ viewport: { width: 1600, height: 600 } }, async ({ page }) => {
    assert.ok(await page.evaluate(() => document.documentElement.scrollHeight - innerHeight) > 150,
        'the page is too short to scroll');
    const start = await shot(page, 'keys-start');
    for (const key of [' ', 'ArrowDown', 'd', 'ArrowRight']) {
      await press(page, key);
      await sleep(300);
      assert.deepEqual(await page.evaluate(() => [scrollX, scrollY]), [0, 0], `${key} scrolled the page`);
    }
    // The keys still reached the demo.
    await shotAfterChange(page, 'keys-demo', start, regions.rightSphere);

    await press(page, 'Tab');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.key), 'D',
        'Tab did not move on to the first button');
    await page.focus('#canvas');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'canvas',
        'Shift+Tab did not leave the canvas');
  }));

  test('the buttons press D, Space and Escape by mouse, keyboard and touch, focus in sight',
      () => withDemo({ viewport: touchScreen }, async ({ page, lines }) => {
    const fill = await shot(page, 'buttons-fill');
    const button = (key) => `#keys [data-key="${key}"]`;

    // Each way of pressing a button, and the desktop's picture of the key it stands for.
    const wireframe = await (async () => {
      await page.click(button('D'));
      return shotAfterChange(page, 'buttons-wireframe', fill, regions.middleSphere);
    })();
    assertLikeDesktop('wireframe', wireframe, 0.05);

    // From the keyboard: Tab from the canvas reaches the first button, whose focus shows.
    await page.focus('#canvas');
    await page.keyboard.press('Tab');
    const focus = await page.evaluate(() => {
      const element = document.activeElement;
      const style = getComputedStyle(element);
      return { key: element.dataset.key, outline: style.outlineStyle, width: parseFloat(style.outlineWidth) };
    });
    assert.deepEqual([focus.key, focus.outline], ['D', 'solid'], 'no visible focus on the first button');
    assert.ok(focus.width >= 2, `a focus outline of ${focus.width} px`);
    await page.keyboard.press('Enter');
    const points = await shotAfterChange(page, 'buttons-points', wireframe, regions.middleSphere);
    assertLikeDesktop('points', points, 0.05);
    // Space on a focused button is the button's, which presses D, not the demo's Space.
    await page.keyboard.press(' ');
    const fillAgain = await shotAfterChange(page, 'buttons-fill-again', points, regions.middleSphere);
    assert.equal(differingShare(fill, fillAgain, { tolerance: 0 }), 0, 'three presses do not return to filled');

    // By touch.
    await page.tap(button('Space'));
    const insideOut = await shotAfterChange(page, 'buttons-inside-out', fillAgain, regions.rightSphere);
    assertLikeDesktop('inside-out', insideOut, 0.01);
    await page.tap(button('Space'));
    await shotAfterChange(page, 'buttons-outside', insideOut, regions.rightSphere);

    await page.tap(button('Escape'));
    await page.waitForFunction(() => !document.getElementById('notice').hidden, { timeout: patience });
    assert.equal(lines.at(-1), 'Terminate program');
    assert.ok(await page.$$eval('#keys button', (all) => all.every((b) => b.matches(':disabled'))),
        'the buttons stay usable after the end');
  }));

  test('a touch drag turns and a pinch moves the spheres as the mouse drags do',
      () => withDemo({ viewport: touchScreen }, async ({ page }) => {
    const start = await shot(page, 'touch-start');
    const box = await (await page.$('#canvas')).boundingBox();
    const cdp = await page.createCDPSession();
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map(([x, y], id) => ({ x: box.x + x, y: box.y + y, id })) });

    // The left drag of the mouse test, by one finger.
    await touch('touchStart', [[1179, 250]]);
    await touch('touchMove', [[1224, 270]]);
    await touch('touchMove', [[1269, 290]]);
    await touch('touchEnd', []);
    const turned = await shotAfterChange(page, 'touch-turned', start, regions.rightSphere);
    assertLikeDesktop('turned', turned, 0.01);

    // Two fingers 100 units apart come to 60: as the right drag up by 40, 8 units farther.
    await touch('touchStart', [[700, 250], [800, 250]]);
    await touch('touchMove', [[710, 250], [790, 250]]);
    await touch('touchMove', [[720, 250], [780, 250]]);
    await touch('touchEnd', []);
    const farther = await shotAfterChange(page, 'touch-farther', turned, regions.middleSphere);
    assertLikeDesktop('farther', farther, 0.01);
  }));

  test('a lost context: a message over the canvas, then the demo goes on as it was, fetching nothing',
      () => withDemo({}, async ({ page, lines }) => {
    // Something of everything the program holds: the render mode, Space's side, the mesh
    // and the view.
    const start = await shot(page, 'restore-start');
    await press(page, 'd');
    await press(page, ' ');
    await page.$eval('#mesh [name="sectors"]', (element) => {
      element.value = '12';
      element.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await drag(page, 'left', 750, 250, 60, 30);
    const before = await shotAfterChange(page, 'restore-before', start, regions.middleSphere);
    const linesBefore = lines.length;

    let requests = 0;
    page.on('request', () => { requests += 1; });
    await page.evaluate(() => {
      window.sameDocument = true;
      window.contextLoss = Module.ctx.getExtension('WEBGL_lose_context');
      window.contextLoss.loseContext();
    });
    await page.waitForFunction(() => !document.getElementById('lost').hidden, { timeout: patience });
    // The message covers the canvas, in the page's colours rather than a broken image.
    const cover = await page.evaluate(() => {
      const box = document.getElementById('canvas').getBoundingClientRect();
      const lost = document.getElementById('lost');
      return {
        onTop: [[0.05, 0.1], [0.5, 0.5], [0.95, 0.9]].every(([x, y]) => document.elementFromPoint(
            box.left + x * box.width, box.top + y * box.height) === lost),
        text: lost.textContent,
        buttons: [...document.querySelectorAll('#keys button, #mesh input')].every((b) => b.matches(':disabled')),
      };
    });
    assert.ok(cover.onTop, 'the message does not cover the canvas');
    assert.match(cover.text, /taken the drawing context away/);
    assert.ok(cover.buttons, 'the controls stay usable without a context');
    const box = await (await page.$('#canvas')).boundingBox();
    const covered = readPicture(await page.screenshot({ path: join(outDir, 'context-lost.png'), clip: box }));
    assert.deepEqual(pixel(covered, 5, 5), [48, 48, 48], 'the canvas area is not the message\'s');
    // No frames while it is away.
    const paused = await page.evaluate(() => window.spheresFrames.count);
    await sleep(300);
    assert.equal(await page.evaluate(() => window.spheresFrames.count), paused, 'frames went on');

    await page.evaluate(() => window.contextLoss.restoreContext());
    await page.waitForFunction((n) => window.spheresFrames.count > n + 2, { timeout: patience }, paused);
    assert.ok(await page.evaluate(() => document.getElementById('lost').hidden), 'the message stays');
    const after = await shot(page, 'restore-after');
    assert.equal(differingShare(before, after, { tolerance: 0 }), 0, 'not the picture of before the loss');
    assert.ok(await page.evaluate(() => window.sameDocument), 'the page was loaded again');
    assert.equal(requests, 0, 'the restore fetched something');
    assert.deepEqual(lines.slice(linesBefore), [], 'the restore printed lines');
    // And it still takes input: D moves from wireframe to points.
    await page.click('#keys [data-key="D"]');
    await shotAfterChange(page, 'restore-points', after, regions.middleSphere);
  }));

  test('at device pixel ratio 2 the framebuffer is 3000x1000 and the text as sharp', async () => {
    const contrast = [];
    for (const ratio of [1, 2]) {
      await withDemo({ viewport: { width: 1600, height: 1000, deviceScaleFactor: ratio } },
          async ({ page, lines }) => {
        assert.equal(lines[11],
            `GLFW window is created: 1500x500 (Framebuffer: ${1500 * ratio}x${500 * ratio})`);
        const picture = await shot(page, `ratio-${ratio}`);
        assert.deepEqual([picture.width, picture.height], [1500 * ratio, 500 * ratio]);
        assert.deepEqual(pixel(picture, 750 * ratio, 250 * ratio), [255, 255, 255]);
        contrast.push(edgeContrast(picture, scaled(regions.figures, ratio)));
        // Another ratio alone, as on moving the window to another screen: the box stays.
        const other = 3 - ratio;
        await page.setViewport({ width: 1600, height: 1000, deviceScaleFactor: other });
        const resized = `Framebuffer resized: ${1500 * other}x${500 * other} (Window: 1500x500)`;
        await waitForLine(lines, resized, `no line "${resized}" after the ratio changed`);
      });
    }
    console.log(`# edge contrast of the figures at ratio 1 and 2: ${contrast.map((c) => c.toFixed(1)).join(', ')}`);
    // Drawn at the ratio, each step of the text's edges is as high as at ratio 1 (up to the
    // odd pixel); a canvas scaled up by the browser halves them.
    assert.ok(contrast[1] >= 0.99 * contrast[0], `the text is softer at ratio 2: ${contrast}`);
  });

  // The first four lines of figures, clear of the left sphere: their extent as shares of the
  // picture's width and height.
  const overlayShare = (picture) => {
    const factor = picture.width / 1500;
    const box = litBox(picture, scaled({ x: 0, y: 0, w: 220, h: 78 }, factor), 128);
    return [(box.right + 1) / picture.width, (box.bottom - box.top + 1) / picture.height];
  };

  // The window stays the demo's 1500 x 500 units on a narrower page, so the overlay takes the
  // desktop's share of the picture; the instructions name what the device has.
  for (const { viewport, says, omits } of [
    { viewport: { width: 1366, height: 768 }, says: /right button.*D cycles.*Escape ends/,
      omits: /finger/ },
    { viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
      says: /one finger.*pinch.*buttons under the picture/, omits: /right button|Escape|Tab/ },
  ]) {
    const name = `${viewport.width}x${viewport.height}`;
    test(`the canvas fits a ${name} page at 3 : 1, the picture scaled down whole`,
        () => withDemo({ viewport }, async ({ page, lines }) => {
      const desktopShare = overlayShare(desktop('fill'));
      const layout = await page.evaluate(() => ({
        scrollWidth: document.documentElement.scrollWidth,
        width: document.documentElement.clientWidth,
        box: document.getElementById('canvas').getBoundingClientRect().toJSON(),
        buttons: [...document.querySelectorAll('#keys button')].map((button) =>
          button.getBoundingClientRect().toJSON()),
        instructions: document.getElementById('instructions').textContent,
      }));
      assert.ok(layout.scrollWidth <= layout.width, `${name}: the page scrolls sideways`);
      assert.ok(layout.box.right <= layout.width, `${name}: the canvas is wider than the page`);
      assert.ok(Math.abs(layout.box.width / layout.box.height - 3) < 0.01, `${name}: not 3 : 1`);
      assert.match(layout.instructions, says, `${name}: ${layout.instructions}`);
      assert.doesNotMatch(layout.instructions, omits, `${name}: ${layout.instructions}`);
      // The three buttons under the canvas, on the page and large enough for a finger.
      for (const button of layout.buttons) {
        assert.ok(button.top >= layout.box.bottom && button.right <= layout.width &&
            button.height >= 44, `${name}: a button out of place or too small`);
      }
      // The window is the demo's, the framebuffer the box at the ratio.
      const ratio = viewport.deviceScaleFactor ?? 1;
      const [fw, fh] = [layout.box.width, layout.box.height].map((extent) => Math.round(extent * ratio));
      assert.equal(lines[11], `GLFW window is created: 1500x500 (Framebuffer: ${fw}x${fh})`);
      const picture = await shot(page, `fit-${name}`);
      assert.deepEqual(pixel(picture, Math.round(fw / 2), Math.round(fh / 2)), [255, 255, 255],
          `${name}: the middle sphere is not in the middle`);
      const share = overlayShare(picture);
      console.log(`# ${name}: the overlay's figures cover ${share.map((s) => (s * 100).toFixed(1)).join(' x ')} % ` +
          `of the picture (desktop ${desktopShare.map((s) => (s * 100).toFixed(1)).join(' x ')} %)`);
      share.forEach((extent, i) => assert.ok(Math.abs(extent / desktopShare[i] - 1) <= 0.1,
          `${name}: the overlay covers ${extent} of the picture, the desktop's ${desktopShare[i]}`));
      // Readable: the glyphs' edges keep most of the desktop's contrast.
      const contrast = edgeContrast(picture, scaled(regions.figures, fw / 1500));
      assert.ok(contrast >= 0.5 * edgeContrast(desktop('fill'), regions.figures),
          `${name}: the figures are blurred (${contrast})`);
      // The console's first line is not scrolled away.
      assert.equal(await page.$eval('#console', (element) => element.scrollTop), 0,
          `${name}: the console is scrolled`);
      await page.screenshot({ path: join(outDir, `page-${name}.png`) });
      // A wider page: the canvas grows to the demo's size, which the program hears of as
      // from a resized window.
      await page.setViewport({ ...viewport, width: 1600, height: 1000 });
      const resized = `Framebuffer resized: ${1500 * ratio}x${500 * ratio} (Window: 1500x500)`;
      await waitForLine(lines, resized, `${name}: no line "${resized}" after widening`);
    }));
  }

  // 12000 x 4000 device pixels, more than the largest drawing buffer on a side.
  test('a drawing buffer smaller than asked for holds the whole picture, centred', () => withDemo(
      { viewport: { width: 1600, height: 1000, deviceScaleFactor: 8 } }, async ({ page, lines }) => {
    const granted = await page.evaluate(() => [Module.ctx.drawingBufferWidth,
      Module.ctx.drawingBufferHeight]);
    assert.ok(granted[0] < 12000, `the browser granted all of ${granted}`);
    assert.ok(Math.abs(granted[0] / granted[1] - 3) < 0.01, `not 3 : 1: ${granted}`);
    assert.equal(lines[11], `GLFW window is created: 1500x500 (Framebuffer: ${granted.join('x')})`);
    // Read back inside a frame, where the drawing buffer still holds it; the points are
    // those of the fill picture, as shares of the picture, origin bottom-left.
    const samples = await page.evaluate(() => new Promise((done) => {
      const original = Module.postMainLoop;
      Module.postMainLoop = () => {
        original();
        Module.postMainLoop = original;
        const gl = Module.ctx;
        done([[0.5, 0.5], [321 / 1500, 0.5], [1179 / 1500, 0.5], [0.5, 20 / 500]].map(([x, y]) => {
          const value = new Uint8Array(4);
          gl.readPixels(Math.floor(x * gl.drawingBufferWidth), Math.floor(y * gl.drawingBufferHeight),
              1, 1, gl.RGBA, gl.UNSIGNED_BYTE, value);
          return value[0];
        }));
      };
    }));
    const [middle, left, right, background] = samples;
    assert.equal(middle, 255, 'the middle sphere is not in the middle');
    assert.ok(left > 40 && right > 20, `the outer spheres are not in their places: ${samples}`);
    assert.equal(background, 0);
  }));

  test('the mesh controls rebuild the middle sphere, and the overlay follows',
      () => withDemo({}, async ({ page }) => {
    const figures = () => page.$eval('#mesh-figures', (element) => element.textContent);
    const set = (name, value) => page.$eval(`#mesh [name="${name}"]`, (element, text) => {
      element.value = text;
      element.dispatchEvent(new Event('input', { bubbles: true }));
    }, value);
    // The five lines of figures, 20 pixels apart: which of them differ between two pictures.
    const changedLines = (a, b) => [0, 1, 2, 3, 4].map((line) => differingShare(a, b,
        { region: { x: 0, y: line * 20, w: 220, h: 20 }, tolerance: 0 }) > 0);

    // The first view is the demo's.
    const first = await shot(page, 'controls-first');
    assertLikeDesktop('fill', first, 0.01);
    assert.equal(differingShare(desktop('fill'), first, { region: regions.figures, tolerance: 0 }), 0);
    assert.equal(await figures(), 'Vertex Count: 703, Index Count: 3672');

    // 12 sectors and 6 stacks: 7 rings of 13 points, 12 * 4 * 6 + 2 * 12 * 3 indices.
    await set('sectors', '12');
    await set('stacks', '6');
    const coarse = await shotAfterChange(page, 'controls-coarse', first, regions.middleSphere);
    assert.equal(await figures(), 'Vertex Count: 91, Index Count: 360');
    assert.deepEqual(changedLines(first, coarse), [false, true, true, true, true]);
    // Below the figures, which reach into its box.
    const leftSphere = { ...regions.leftSphere, y: 100, h: 315 };
    assert.equal(differingShare(first, coarse, { region: leftSphere, tolerance: 0 }), 0,
        'the left sphere changed too');

    // Flat: 3 vertices for each of the 24 pole cells, 4 for each of the 48 others.
    await page.select('#mesh [name="shading"]', 'flat');
    const flat = await shotAfterChange(page, 'controls-flat', coarse, regions.middleSphere);
    assert.equal(await figures(), 'Vertex Count: 264, Index Count: 360');
    assert.deepEqual(changedLines(coarse, flat), [false, false, false, true, false]);

    await set('radius', '0.5');
    const small = await shotAfterChange(page, 'controls-small', flat, regions.middleSphere);
    assert.deepEqual(changedLines(flat, small), [true, false, false, false, false]);
    const outline = litBox(small, regions.middleSphere);
    const full = litBox(first, regions.middleSphere);
    const share = (outline.right - outline.left) / (full.right - full.left);
    assert.ok(Math.abs(share - 0.5) < 0.05, `radius 0.5 gives ${share} of the width`);

    // The up axis turns the textured sphere's picture; the counts stay.
    await page.select('#mesh [name="up"]', '1');
    const upX = await shotAfterChange(page, 'controls-up-x', small, regions.rightSphere);
    assert.deepEqual(changedLines(small, upX), [false, false, false, false, false]);

    // The demo's keys are not the controls': Space turns the new mesh inside out, and the
    // demo's mesh comes back inside out too.
    await press(page, ' ');
    const turned = await shotAfterChange(page, 'controls-inside-out', upX, regions.rightSphere);
    await page.click('#mesh [name="reset"]');
    const back = await shotAfterChange(page, 'controls-back', turned, regions.middleSphere);
    assertLikeDesktop('inside-out', back, 0.01);
    await press(page, ' ');
    const outside = await shotAfterChange(page, 'controls-outside', back, regions.rightSphere);
    assert.equal(differingShare(first, outside, { tolerance: 0 }), 0, 'not the first view again');
  }));

  for (const [file, reason] of [['spheres.js', /spheres\.js could not be loaded/],
    ['spheres.wasm', /wasm/]]) {
    test(`without ${file} the page says that the demo could not start`,
        () => withDemo({ served: { hidden: [file] }, frames: 0 }, async ({ page }) => {
      await page.waitForFunction(
          () => getComputedStyle(document.getElementById('message')).display !== 'none',
          { timeout: patience });
      const text = await page.$eval('#message', (element) => element.textContent);
      assert.match(text, /The demo could not start/);
      assert.match(text, reason);
      await page.screenshot({ path: join(outDir, `without-${file}.png`) });
    }));
  }

  // The page fetches the JPEG and asks for the BMP only when there is none; a JPEG that does
  // not decode is no texture either.
  for (const [label, served] of [
    ['without the texture files', { hidden: ['earth2048.jpg', 'earth2048.bmp'] }],
    ['with a JPEG that does not decode', { replaced: { 'earth2048.jpg': Buffer.from('not a JPEG') } }],
  ]) {
    test(`${label} the page says there is no texture and runs on`,
        () => withDemo({ served, frames: 5 }, async ({ page, lines }) => {
      assert.equal(lines[14], '[ERROR] Failed to load a texture');
      const picture = await shot(page, 'no-texture');
      assert.deepEqual(pixel(picture, 750, 250), [255, 255, 255], 'the middle sphere is not drawn');
      assert.ok(await framesDrawnIn(page, 500) > 0, 'the demo stopped');
    }));
  }

  // Without the BMP on the server, so that only the JPEG can have made the texture.
  test('the texture travels as a JPEG, and the picture stays within the desktop\'s tolerance', () => withDemo({
    served: { hidden: ['earth2048.bmp'] },
    frames: 5,
    // Every text the progress line shows, from before the page's scripts run, and every
    // drawing context made.
    beforeLoad: () => {
      window.contextsMade = [];
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (...args) {
        const made = getContext.apply(this, args);
        if (made && !window.contextsMade.includes(made)) window.contextsMade.push(made);
        return made;
      };
      window.progressSeen = [];
      new MutationObserver(() => {
        const text = document.getElementById('progress')?.textContent;
        if (text !== undefined && text !== window.progressSeen.at(-1)) window.progressSeen.push(text);
      }).observe(document, { childList: true, characterData: true, subtree: true });
    },
  }, async ({ page, lines }) => {
    assert.match(lines[14], /^Loaded a texture: ID=[1-9][0-9]*$/);
    const fetched = await page.evaluate(() => performance.getEntriesByType('resource')
        .map((entry) => new URL(entry.name).pathname).filter((path) => path.startsWith('/earth')));
    assert.deepEqual([...new Set(fetched)], ['/earth2048.jpg']);
    // The progress line counted the bytes up to the whole file, and is gone once loaded.
    const { seen, left } = await page.evaluate(() => ({
      seen: window.progressSeen, left: document.getElementById('progress').textContent }));
    assert.ok(seen.some((text) => /^Loading the earth texture: (\d+) of \1 KB$/.test(text)),
        `no complete progress line among ${JSON.stringify(seen)}`);
    assert.equal(left, '');
    // One context, made by the page while the texture downloaded, and the program's.
    assert.ok(await page.evaluate(() => window.contextsMade.length === 1 &&
        window.contextsMade[0] === window.Module.ctx), 'the program made a context of its own');

    const picture = await shot(page, 'jpeg-texture');
    assertLikeDesktop('fill', picture, 0.01);
    // The textured sphere alone: the JPEG's losses stay under the tolerance there too.
    const share = differingShare(desktop('fill'), picture, { region: regions.rightSphere });
    assert.ok(share <= 0.01, `${(share * 100).toFixed(2)} % of the textured sphere's pixels differ`);
  }));

  test('without the JPEG the page reads the BMP: an 8-bit one is grey, as on the desktop', () => withDemo({
    served: { hidden: ['earth2048.jpg'], replaced: { 'earth2048.bmp': greyBmp() } },
    frames: 5,
  }, async ({ page, lines }) => {
    assert.match(lines[14], /^Loaded a texture: ID=[1-9][0-9]*$/);
    const picture = await shot(page, 'grey-texture');
    // Across the right sphere's equator: lit, and equal in all three channels.
    let lit = 0;
    for (let x = 1050; x < 1310; x += 5) {
      const [r, g, b] = pixel(picture, x, 250);
      assert.ok(Math.abs(r - g) <= 1 && Math.abs(g - b) <= 1, `not grey at ${x}: ${r} ${g} ${b}`);
      lit += r > 40 ? 1 : 0;
    }
    assert.ok(lit > 10, 'the texture is black');
  }));
});

test('a browser without WebGL 2 gets a message instead of a blank canvas', () => withBrowser(
    { webgl2: false }, (browser) => withDemo({ browser, frames: 0 }, async ({ page, lines }) => {
  await sleep(1000);
  const message = await page.$eval('#message', (element) => ({
    text: element.textContent, shown: getComputedStyle(element).display !== 'none' }));
  assert.ok(message.shown, 'no message shown');
  assert.match(message.text, /needs WebGL 2/);
  assert.equal(await page.$eval('#canvas', (element) => getComputedStyle(element).display), 'none');
  assert.deepEqual(lines, ['[ERROR] WebGL 2 is not available']);
  await page.screenshot({ path: join(outDir, 'no-webgl2.png') });
})));
