// A static file server for build/web on loopback, for `make run-web` and the tests. It answers
// GET and HEAD for regular files whose real path lies inside the served folder, streams them
// (a file's NAME.gz beside it instead, as gzip, when the request accepts gzip),
// and answers every other request with an error status: nothing a client sends ends the
// process, and clients that stop reading cannot pile up memory or hold every connection.
// Run as a program it serves a folder until interrupted:
//   [PORT=N] [IDLE_TIMEOUT_MS=N] [HEADERS_TIMEOUT_MS=N] node static-server.mjs DIR
// prints "Serving DIR at URL".
import { createReadStream } from 'node:fs';
import { open, realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, posix, relative, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const contentTypes = new Map([
  ['.html', 'text/html; charset=utf-8'],
  ['.js', 'text/javascript'],
  ['.mjs', 'text/javascript'],
  // Browsers compile a module while it downloads only when it is named as wasm.
  ['.wasm', 'application/wasm'],
  ['.bmp', 'image/bmp'],
  ['.png', 'image/png'],
  ['.jpg', 'image/jpeg'],
  ['.webp', 'image/webp'],
  ['.css', 'text/css'],
]);

function plain(response, status, text, extra = {}) {
  const body = `${text}\n`;
  response.writeHead(status, {
    'Content-Type': 'text/plain; charset=utf-8',
    'Content-Length': Buffer.byteLength(body),
    ...extra,
  });
  response.end(body);
}

// The file a request names, relative to the folder, or null when the path is not a valid
// percent-encoding. '/' is index.html.
function requestedName(url) {
  const queryStart = url.search(/[?#]/);
  const rawPath = queryStart < 0 ? url : url.slice(0, queryStart);
  let path;
  try {
    path = decodeURIComponent(rawPath);
  } catch {
    return null;
  }
  if (path.includes('\0')) return null;
  // '.' and '..' resolved as a browser would, so that each file has one name here.
  const name = posix.normalize(`/${path}`).replace(/^[/\\]+/, '');
  return name === '' ? 'index.html' : name;
}

// Whether an Accept-Encoding header allows gzip: named (or `*`) without q=0.
function acceptsGzip(header) {
  if (typeof header !== 'string') return false;
  return header.split(',').some((part) => {
    const [coding, ...params] = part.trim().toLowerCase().split(';').map((p) => p.trim());
    if (coding !== 'gzip' && coding !== '*') return false;
    const q = params.find((p) => p.startsWith('q='));
    return q === undefined || Number(q.slice(2)) > 0;
  });
}

// A regular file's real path when it lies inside `root`, else null.
async function fileInside(root, name) {
  try {
    const real = await realpath(join(root, name));
    const inside = relative(root, real);
    if (inside !== '' && !inside.startsWith(`..${sep}`) && inside !== '..') {
      const info = await stat(real);
      if (info.isFile()) return { real, size: info.size };
    }
  } catch {
    // Missing or unreadable: not served.
  }
  return null;
}

// Bytes the kernel holds for each local:remote loopback port pair, sent but not yet
// acknowledged by the peer, from Linux's socket table; null where there is none to read.
async function unacknowledgedBytes() {
  // Read to the end by hand: the kernel hands the table out a page per read, and Node 18's
  // readFile (Debian 12's) stops after the first page of a file whose size reads as 0.
  let table = '';
  let file;
  try {
    file = await open('/proc/net/tcp', 'r');
    const page = Buffer.alloc(65536);
    for (;;) {
      const { bytesRead } = await file.read(page, 0, page.length, null);
      if (bytesRead === 0) break;
      table += page.toString('latin1', 0, bytesRead);
    }
  } catch {
    return null;
  } finally {
    await file?.close();
  }
  const queued = new Map();
  for (const line of table.split('\n').slice(1)) {
    const fields = line.trim().split(/\s+/);
    if (fields.length < 5) continue;
    const local = fields[1].split(':')[1];
    const remote = fields[2].split(':')[1];
    const sent = fields[4].split(':')[0];
    queued.set(`${parseInt(local, 16)}:${parseInt(remote, 16)}`, parseInt(sent, 16));
  }
  return queued;
}

// Closes each socket of `server` on which nothing moves for `idleTimeout` ms. What Node hands
// the kernel is not what the client has taken: the kernel buffers megabytes and wakes the
// writer only when much of that has drained, so a slow but steady reader can go many seconds
// without a write completing. The kernel's unacknowledged bytes falling counts as progress too
// (where the kernel has no such table to read, only what Node sees counts).
function watchProgress(server, idleTimeout) {
  const seen = new Map();
  server.on('connection', (socket) => {
    seen.set(socket, { at: Date.now(), read: 0, handed: 0, queued: null });
    socket.on('close', () => seen.delete(socket));
  });
  let checking = false;
  const check = async () => {
    if (checking) return;
    checking = true;
    try {
      const now = Date.now();
      const quiet = [];
      for (const [socket, last] of seen) {
        const read = socket.bytesRead;
        const handed = socket.bytesWritten - socket.writableLength;
        if (read !== last.read || handed !== last.handed) {
          Object.assign(last, { at: now, read, handed, queued: null });
        } else {
          quiet.push([socket, last]);
        }
      }
      if (quiet.length === 0) return;
      const table = await unacknowledgedBytes();
      for (const [socket, last] of quiet) {
        const queued = table?.get(`${socket.localPort}:${socket.remotePort}`) ?? null;
        if (queued !== null && last.queued !== null && queued < last.queued) last.at = now;
        last.queued = queued;
        if (now - last.at >= idleTimeout) socket.destroy();
      }
    } finally {
      checking = false;
    }
  };
  const timer = setInterval(check, Math.max(10, Math.min(1000, idleTimeout / 5)));
  timer.unref();
  server.on('close', () => clearInterval(timer));
}

// Serves `dir` on 127.0.0.1 and a free port (or `port`). Files named in `hidden` answer 404,
// as on a server where they were never put; those named in `replaced` answer with the bytes
// given there. A client has `headersTimeout` ms to send a request's header; a socket on which
// nothing is read or delivered for `idleTimeout` ms is closed, and at most `maxConnections`
// are open at once. Resolves to { url, port, close }.
export async function serve(dir, {
  hidden = [], replaced = {}, port = 0, maxConnections = 1024, idleTimeout = 10000,
  headersTimeout = 5000,
} = {}) {
  const root = await realpath(resolve(dir));
  const hiddenNames = new Set(hidden);
  const replacedNames = new Map(Object.entries(replaced));
  let allowedHosts = new Set();

  async function answer(request, response) {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      plain(response, 405, 'method not allowed', { Allow: 'GET, HEAD' });
      return;
    }
    // A page elsewhere may have its own name resolve to 127.0.0.1 (DNS rebinding); its
    // requests carry that name.
    if (!allowedHosts.has(request.headers.host)) {
      plain(response, 403, 'unknown host');
      return;
    }
    const name = requestedName(request.url);
    if (name === null) {
      plain(response, 400, 'bad request');
      return;
    }
    let body = null;
    let file = null;
    let size = 0;
    let gzipped = false;
    if (replacedNames.has(name)) {
      body = replacedNames.get(name);
      size = body.length;
    } else if (!hiddenNames.has(name)) {
      // The real path, after every symbolic link, must lie inside the folder.
      const found = await fileInside(root, name);
      if (found !== null) {
        file = found.real;
        size = found.size;
        // The build's precompressed copy beside the file, under the same rules; a hidden
        // file's copy is never sent in its place.
        const packed = acceptsGzip(request.headers['accept-encoding']) ?
          await fileInside(root, `${name}.gz`) : null;
        if (packed !== null) {
          file = packed.real;
          size = packed.size;
          gzipped = true;
        }
      }
    }
    if (body === null && file === null) {
      plain(response, 404, 'not found');
      return;
    }
    response.writeHead(200, {
      'Content-Type': contentTypes.get(extname(name)) ?? 'application/octet-stream',
      'Content-Length': size,
      'Cache-Control': 'no-store',
      'X-Content-Type-Options': 'nosniff',
      // Caches keep the two forms apart.
      Vary: 'Accept-Encoding',
      ...(gzipped ? { 'Content-Encoding': 'gzip' } : {}),
    });
    if (request.method === 'HEAD') {
      response.end();
    } else if (body !== null) {
      response.end(body);
    } else {
      // Read as the client takes it, so a client that stops reading holds one chunk.
      const stream = createReadStream(file);
      stream.on('error', () => response.destroy());
      response.on('close', () => stream.destroy());
      stream.pipe(response);
    }
  }

  // Node checks the header deadline on an interval of its own (30 s unless told), so a slow
  // sender would otherwise keep its socket for that long.
  const server = createServer({
    headersTimeout,
    requestTimeout: headersTimeout * 2,
    connectionsCheckingInterval: Math.max(10, Math.min(1000, headersTimeout / 4)),
    keepAliveTimeout: Math.min(5000, idleTimeout),
  }, (request, response) => {
    answer(request, response).catch(() => {
      if (!response.headersSent) {
        plain(response, 500, 'internal error');
      } else {
        response.destroy();
      }
    });
  });
  server.maxConnections = maxConnections;
  watchProgress(server, idleTimeout);
  // A malformed request line or header: 400 and close, as Node does without a listener, but
  // also for a socket that has already failed.
  server.on('clientError', (error, socket) => {
    if (socket.writable && !socket.writableEnded) {
      const status = error.code === 'ERR_HTTP_REQUEST_TIMEOUT' ?
        '408 Request Timeout' : '400 Bad Request';
      socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
    }
    socket.destroy();
  });

  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', done);
  });
  const actualPort = server.address().port;
  allowedHosts = new Set([`127.0.0.1:${actualPort}`, `localhost:${actualPort}`]);
  return {
    url: `http://127.0.0.1:${actualPort}/`,
    port: actualPort,
    // Keep-alive connections would hold the close back until they time out.
    close: () => new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    }),
  };
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const dir = resolve(process.argv[2] ?? 'build/web');
  const server = await serve(dir, {
    port: Number(process.env.PORT ?? 0),
    idleTimeout: Number(process.env.IDLE_TIMEOUT_MS ?? 10000),
    headersTimeout: Number(process.env.HEADERS_TIMEOUT_MS ?? 5000),
  });
  console.log(`Serving ${dir} at ${server.url}`);
  process.on('SIGINT', () => server.close().then(() => process.exit(0)));
  process.on('SIGTERM', () => server.close().then(() => process.exit(0)));
}
