// The static server of `make run-web` against hostile and broken requests. The server runs as
// its own process, as `make run-web` runs it, so that a request which ends it is seen as such.
// Usage: node static-server.test.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { gunzipSync, gzipSync } from 'node:zlib';
import { serve } from './static-server.mjs';

const serverScript = join(dirname(fileURLToPath(import.meta.url)), 'static-server.mjs');
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The served folder, with a secret beside it and links out of it and within it.
const scratch = mkdtempSync(join(tmpdir(), 'spheres-server-'));
const site = join(scratch, 'site');
mkdirSync(join(site, 'sub'), { recursive: true });
writeFileSync(join(site, 'index.html'), '<!doctype html><title>t</title>\n');
writeFileSync(join(site, 'app.js'), 'console.log(1);\n');
writeFileSync(join(site, 'sub', 'inner.txt'), 'inner\n');
// Larger than any socket buffer, so that a client that does not read holds the answer back.
writeFileSync(join(site, 'big.bin'), Buffer.alloc(8 * 1024 * 1024, 7));
writeFileSync(join(scratch, 'secret.txt'), 'secret\n');
symlinkSync(join(scratch, 'secret.txt'), join(site, 'escape.txt'));
symlinkSync(scratch, join(site, 'up'));
symlinkSync(join(site, 'sub', 'inner.txt'), join(site, 'inner-link.txt'));
// Precompressed copies: one beside its file, one linking out of the folder, and one whose
// file is missing (the copy alone is no file to serve under the plain name).
writeFileSync(join(site, 'packed.js'), 'plain();\n');
writeFileSync(join(site, 'packed.js.gz'), gzipSync('packed();\n'));
writeFileSync(join(site, 'leaky.js'), 'leaky();\n');
writeFileSync(join(scratch, 'secret.gz'), gzipSync('secret\n'));
symlinkSync(join(scratch, 'secret.gz'), join(site, 'leaky.js.gz'));
writeFileSync(join(site, 'orphan.js.gz'), gzipSync('orphan();\n'));

// Starts the server on `site`; resolves to { port, child, exited } once it prints its address.
function startServer(env = {}) {
  const child = spawn(process.execPath, [serverScript, site], {
    env: { ...process.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const state = { child, exited: false, port: 0 };
  child.on('exit', () => {
    state.exited = true;
  });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /at http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (match && state.port === 0) {
        state.port = Number(match[1]);
        resolve(state);
      }
    });
    child.on('exit', (code) => reject(new Error(`the server ended with ${code} before serving`)));
  });
}

// Sends `raw` as it is and resolves to { status, headers, body } of the answer (status 0 when
// the connection closes without one).
function exchange(port, raw, { timeout = 5000 } = {}) {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1');
    const chunks = [];
    let settled = false;
    const finish = () => {
      if (settled) return;
      settled = true;
      socket.destroy();
      const text = Buffer.concat(chunks).toString('latin1');
      const split = text.indexOf('\r\n\r\n');
      const head = split < 0 ? text : text.slice(0, split);
      const match = /^HTTP\/1\.1 (\d{3})/.exec(head);
      const headers = {};
      for (const line of head.split('\r\n').slice(1)) {
        const colon = line.indexOf(':');
        if (colon > 0) headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
      }
      resolve({ status: match ? Number(match[1]) : 0, headers, body: split < 0 ? '' : text.slice(split + 4) });
    };
    socket.setTimeout(timeout, finish);
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('end', finish);
    socket.on('close', finish);
    socket.on('error', finish);
    socket.write(raw);
  });
}

function request(port, method, path, { host = `127.0.0.1:${port}`, extra = '' } = {}) {
  return exchange(port,
      `${method} ${path} HTTP/1.1\r\nHost: ${host}\r\n${extra}Connection: close\r\n\r\n`);
}

async function assertStillServing(server) {
  await sleep(100);
  assert.ok(!server.exited, 'the request ended the server');
  const answer = await request(server.port, 'GET', '/');
  assert.equal(answer.status, 200, 'the server no longer answers');
}

describe('single requests', () => {
  let server;
  beforeEach(async () => {
    if (!server || server.exited) server = await startServer();
  });
  after(() => {
    server?.child.kill();
  });

  // [what, method, path, expected status, expected body (when checked), host]
  const cases = [
    ['the page', 'GET', '/', 200, '<!doctype html><title>t</title>\n'],
    ['a file', 'GET', '/app.js', 200, 'console.log(1);\n'],
    ['a query is not part of the name', 'GET', '/app.js?v=2', 200, 'console.log(1);\n'],
    ['a file in a folder', 'GET', '/sub/inner.txt', 200, 'inner\n'],
    ['a link to a file inside', 'GET', '/inner-link.txt', 200, 'inner\n'],
    ['a lone percent sign', 'GET', '/%', 400],
    ['a percent sign at the end of a name', 'GET', '/100%', 400],
    ['a cut UTF-8 sequence', 'GET', '/%E0%A4%A', 400],
    ['an encoded NUL', 'GET', '/app.js%00.html', 400],
    ['an inherited property name', 'GET', '/__proto__', 404],
    ['another inherited property name', 'GET', '/constructor', 404],
    ['a method name of objects', 'GET', '/hasOwnProperty', 404],
    ['a missing file', 'GET', '/missing.js', 404],
    ['a folder', 'GET', '/sub', 404],
    ['a parent path, unnormalised', 'GET', '/../secret.txt', 404],
    ['an encoded parent path', 'GET', '/%2e%2e/secret.txt', 404],
    ['an encoded parent path with backslashes', 'GET', '/..%5csecret.txt', 404],
    ['a link to a file outside', 'GET', '/escape.txt', 404],
    ['a path through a link to a folder outside', 'GET', '/up/secret.txt', 404],
    ['POST', 'POST', '/', 405],
    ['DELETE', 'DELETE', '/app.js', 405],
    ['PUT', 'PUT', '/app.js', 405],
    ['another name for loopback', 'GET', '/', 200, null, 'localhost:PORT'],
    ['a foreign host (DNS rebinding)', 'GET', '/', 403, null, 'attacker.example:PORT'],
    ['a foreign host without a port', 'GET', '/', 403, null, 'attacker.example'],
  ];
  for (const [what, method, path, status, body, host] of cases) {
    test(`${what}: ${method} ${path} answers ${status}`, async () => {
      const answer = await request(server.port, method, path,
          host ? { host: host.replace('PORT', server.port) } : {});
      assert.equal(answer.status, status);
      if (body != null) assert.equal(answer.body, body);
      if (status !== 200) assert.ok(!answer.body.includes('secret'), 'the answer leaks the file outside');
      if (status === 405) assert.equal(answer.headers.allow, 'GET, HEAD');
      await assertStillServing(server);
    });
  }

  // [what, path, Accept-Encoding (null: none sent), status, gzip sent, body after decoding]
  const encodingCases = [
    ['gzip accepted', '/packed.js', 'gzip, deflate, br', 200, true, 'packed();\n'],
    ['any coding accepted', '/packed.js', '*', 200, true, 'packed();\n'],
    ['gzip refused with q=0', '/packed.js', 'gzip;q=0, br', 200, false, 'plain();\n'],
    ['no Accept-Encoding', '/packed.js', null, 200, false, 'plain();\n'],
    ['only brotli accepted', '/packed.js', 'br', 200, false, 'plain();\n'],
    ['no copy beside the file', '/app.js', 'gzip', 200, false, 'console.log(1);\n'],
    ['a copy linking outside', '/leaky.js', 'gzip', 200, false, 'leaky();\n'],
    ['a copy without its file', '/orphan.js', 'gzip', 404, false, null],
  ];
  for (const [what, path, accept, status, gzipped, body] of encodingCases) {
    test(`${what}: GET ${path} with Accept-Encoding ${accept} answers ${status}`, async () => {
      const answer = await request(server.port, 'GET', path,
          { extra: accept === null ? '' : `Accept-Encoding: ${accept}\r\n` });
      assert.equal(answer.status, status);
      assert.equal(answer.headers['content-encoding'], gzipped ? 'gzip' : undefined);
      if (status !== 200) return;
      assert.equal(answer.headers['content-type'], 'text/javascript');
      assert.equal(answer.headers.vary, 'Accept-Encoding');
      const raw = Buffer.from(answer.body, 'latin1');
      assert.equal(Number(answer.headers['content-length']), raw.length);
      assert.equal((gzipped ? gunzipSync(raw) : raw).toString(), body);
    });
  }

  test('HEAD gives the length and no body', async () => {
    const answer = await request(server.port, 'HEAD', '/app.js');
    assert.equal(answer.status, 200);
    assert.equal(answer.headers['content-length'], '16');
    assert.equal(answer.body, '');
  });

  test('a malformed request line answers 400 and the server serves on', async () => {
    const answer = await exchange(server.port, 'NOT A REQUEST\r\n\r\n');
    assert.equal(answer.status, 400);
    await assertStillServing(server);
  });

  test('a header without a Host answers 403', async () => {
    const answer = await exchange(server.port, 'GET / HTTP/1.0\r\n\r\n');
    assert.equal(answer.status, 403);
    await assertStillServing(server);
  });

  test('a large file arrives whole', async () => {
    const answer = await request(server.port, 'GET', '/big.bin');
    assert.equal(answer.status, 200);
    assert.equal(answer.body.length, 8 * 1024 * 1024);
  });
});

function residentBytes(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) * 1024;
}

describe('clients that never read', () => {
  let server;
  const stalled = [];
  before(async () => {
    server = await startServer({ IDLE_TIMEOUT_MS: '1500' });
  });
  after(() => {
    for (const socket of stalled) socket.destroy();
    server?.child.kill();
  });

  test('hold neither memory nor the server', async () => {
    const start = residentBytes(server.child.pid);
    // Each asks for the 8 MB file and then reads nothing.
    for (let i = 0; i < 120; ++i) {
      const socket = connect(server.port, '127.0.0.1');
      socket.on('error', () => {});
      socket.pause();
      socket.write(`GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\n\r\n`);
      stalled.push(socket);
    }
    await sleep(1000);
    assert.ok(!server.exited, 'the server ended');
    const growth = residentBytes(server.child.pid) - start;
    console.log(`# memory growth with 120 stalled clients: ${(growth / 1e6).toFixed(1)} MB`);
    assert.ok(growth < 150e6, `the server grew by ${(growth / 1e6).toFixed(0)} MB`);
    // Stalled connections are dropped, so another client is served within a few seconds.
    const deadline = Date.now() + 8000;
    let answer;
    do {
      answer = await request(server.port, 'GET', '/app.js');
      if (answer.status !== 200) await sleep(250);
    } while (answer.status !== 200 && Date.now() < deadline);
    assert.equal(answer.status, 200, 'another client is starved');
  });
});

describe('the hidden and replaced options', () => {
  let server;
  before(async () => {
    server = await serve(site, { hidden: ['app.js'], replaced: { 'sub/inner.txt': 'swapped\n' } });
  });
  after(() => server?.close());

  // Every spelling of a name is that name: none reaches the file behind the option.
  // [path, status, body]
  const cases = [
    ['/app.js', 404],
    ['/./app.js', 404],
    ['//app.js', 404],
    ['/sub/../app.js', 404],
    ['/..%2fapp.js', 404],
    ['/%2e/app.js', 404],
    ['/sub/inner.txt', 200, 'swapped\n'],
    ['/./sub/inner.txt', 200, 'swapped\n'],
    ['/sub//inner.txt', 200, 'swapped\n'],
    ['/sub/./inner.txt', 200, 'swapped\n'],
    ['/inner-link.txt', 200, 'inner\n'],
  ];
  for (const [path, status, body] of cases) {
    test(`GET ${path} answers ${status}`, async () => {
      const answer = await request(server.port, 'GET', path);
      assert.equal(answer.status, status);
      if (body !== undefined) assert.equal(answer.body, body);
    });
  }
});

// A client that asks for big.bin and reads nothing.
function stalledClient(port, sockets) {
  const socket = connect(port, '127.0.0.1');
  socket.on('error', () => {});
  socket.pause();
  socket.write(`GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`);
  sockets.push(socket);
  return socket;
}

// A client that sends a request's header one line every `interval` ms and never ends it.
function slowSender(port, sockets, interval) {
  const socket = connect(port, '127.0.0.1');
  socket.on('error', () => {});
  socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`);
  const timer = setInterval(() => socket.write(`X-Slow-${Date.now()}: 1\r\n`), interval);
  socket.on('close', () => clearInterval(timer));
  sockets.push(socket);
  return socket;
}

const closed = (socket) => new Promise((done) => {
  if (socket.destroyed) done();
  socket.on('close', done);
});

describe('slow clients', () => {
  let server;
  const sockets = [];
  afterEach(() => {
    for (const socket of sockets.splice(0)) socket.destroy();
    server?.child.kill();
    server = undefined;
  });

  test('a slow sender is cut off at the header deadline', async () => {
    server = await startServer({ HEADERS_TIMEOUT_MS: '400' });
    const start = Date.now();
    const socket = slowSender(server.port, sockets, 100);
    let answer = '';
    socket.on('data', (chunk) => {
      answer += chunk;
    });
    await Promise.race([closed(socket), sleep(3000)]);
    assert.ok(socket.destroyed, 'a sender still inside its header after 3 s is kept');
    assert.ok(Date.now() - start >= 400, 'cut off before its deadline');
    assert.match(answer, /^(HTTP\/1\.1 408|$)/);
  });

  test('a client that stops reading is dropped', async () => {
    server = await startServer({ IDLE_TIMEOUT_MS: '300' });
    const socket = stalledClient(server.port, sockets);
    await sleep(1500);
    // Read what the kernel still holds: the answer ends short of the file.
    let received = 0;
    socket.on('data', (chunk) => {
      received += chunk.length;
    });
    socket.resume();
    await Promise.race([closed(socket), sleep(5000)]);
    assert.ok(socket.destroyed, 'the connection is still open');
    assert.ok(received < 8 * 1024 * 1024, `received the whole file (${received} bytes)`);
  });

  test('a slow but steady reader receives the whole file', async () => {
    // The kernel takes megabytes at once and wakes the writer again only when much of that has
    // drained: at this rate about a second in which no write completes, well past the deadline.
    server = await startServer({ IDLE_TIMEOUT_MS: '250' });
    const socket = connect(server.port, '127.0.0.1');
    sockets.push(socket);
    socket.write(`GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\nConnection: close\r\n\r\n`);
    const bytesPerSecond = 2e6;
    const chunks = [];
    socket.on('data', (chunk) => {
      chunks.push(chunk);
      socket.pause();
      setTimeout(() => socket.resume(), (chunk.length / bytesPerSecond) * 1000);
    });
    await closed(socket);
    const text = Buffer.concat(chunks);
    const body = text.subarray(text.indexOf('\r\n\r\n') + 4);
    assert.equal(body.length, 8 * 1024 * 1024);
  });

  test('a probe is answered within 2 s while 300 stalled clients and 40 slow senders hold on',
      async () => {
        // Deadlines past the probe's, so that it is answered while every bad client holds on.
        server = await startServer({ IDLE_TIMEOUT_MS: '20000', HEADERS_TIMEOUT_MS: '20000' });
        const pending = [];
        for (let i = 0; i < 300; ++i) {
          pending.push(new Promise((done) => stalledClient(server.port, sockets).on('connect', done)));
        }
        for (let i = 0; i < 40; ++i) {
          pending.push(new Promise((done) => slowSender(server.port, sockets, 4000).on('connect', done)));
        }
        await Promise.all(pending);
        // Each stalled answer first fills the kernel's buffers (megabytes a client); past that
        // the server has nothing left to do for them.
        await sleep(2000);
        const start = Date.now();
        const answer = await exchange(server.port,
            `GET /app.js HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\nConnection: close\r\n\r\n`,
            { timeout: 2000 });
        const elapsed = Date.now() - start;
        console.log(`# probe answered in ${elapsed} ms`);
        assert.equal(answer.status, 200);
        assert.ok(elapsed < 2000, `answered after ${elapsed} ms`);
        assert.equal(sockets.filter((socket) => socket.destroyed).length, 0,
            'a bad client was dropped before its deadline, so the probe proves nothing');
      });
});

after(() => rmSync(scratch, { recursive: true, force: true }));
