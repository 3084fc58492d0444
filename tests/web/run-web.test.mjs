// `make run-web` on a desktop: what it tells the user when xdg-open cannot start a browser.
// xdg-open is replaced by a script on the PATH that acts as the real one does.
// Usage: node run-web.test.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const runWeb = join(dirname(fileURLToPath(import.meta.url)), 'run-web.mjs');
const scratch = mkdtempSync(join(tmpdir(), 'spheres-run-web-test-'));
const site = join(scratch, 'site');
mkdirSync(site);
writeFileSync(join(site, 'index.html'), '<!doctype html><title>t</title>\n');
after(() => rmSync(scratch, { recursive: true, force: true }));

// Runs run-web.mjs with a display and `opener` as xdg-open until it has printed `until` (or
// for 5 s), then interrupts it; resolves to { out, err, code }.
function runWithOpener(opener, until) {
  const bin = mkdtempSync(join(scratch, 'bin-'));
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\n${opener}\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  const child = spawn(process.execPath, [runWeb, site], {
    env: { ...process.env, DISPLAY: ':fake', RUN_WEB_HEADLESS: '', PATH: `${bin}:${process.env.PATH}` },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  return new Promise((done) => {
    const stop = () => child.kill('SIGINT');
    const timer = setTimeout(stop, 5000);
    const look = () => {
      if (until.test(out + err)) {
        clearTimeout(timer);
        // Long enough for a late report to show too.
        setTimeout(stop, 300);
      }
    };
    child.stdout.on('data', (chunk) => {
      out += chunk;
      look();
    });
    child.stderr.on('data', (chunk) => {
      err += chunk;
      look();
    });
    child.on('exit', (code) => done({ out, err, code }));
  });
}

test('a browser that does not start is reported with what xdg-open said', async () => {
  const run = await runWithOpener(
      'echo "xdg-open: no method available for opening \'$1\'" >&2; exit 3', /Open http/);
  assert.match(run.err, /run-web: the browser did not start: xdg-open exited with status 3\./);
  assert.match(run.err, /xdg-open: no method available for opening 'http:\/\/127\.0\.0\.1:\d+\/'/);
  assert.match(run.out, /Open http:\/\/127\.0\.0\.1:\d+\/ in a browser\./);
  assert.equal(run.code, 0, 'the server did not stop on Ctrl-C');
});

test('a browser that starts is not reported', async () => {
  const run = await runWithOpener('echo "opened $1"; exit 0', /Press Ctrl-C/);
  assert.equal(run.err, '');
  assert.doesNotMatch(run.out, /opened|Open http/);
  assert.match(run.out, /Serving .* at http:\/\/127\.0\.0\.1:\d+\//);
  assert.equal(run.code, 0);
});
