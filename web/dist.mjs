// `make dist`: the page as a host publishes it, from the build's folder (build/web) into a
// folder of its own (build/dist) holding only what the page loads. The program, its wasm,
// page.js and the texture get their content's hash in their names, so that a host can let
// browsers keep them for good while index.html, fetched again on each visit, names the set
// that belongs together; each file has a gzip -9 copy beside it for hosts that serve those.
// Usage: node dist.mjs WEB_DIR DIST_DIR
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { basename, extname, join, resolve } from 'node:path';

const [webDir, distDir] = process.argv.slice(2).map((path) => path && resolve(path));
if (!webDir || !distDir) {
  console.error('usage: dist.mjs WEB_DIR DIST_DIR');
  process.exit(2);
}

// The files the page loads under the names it knows them by. The BMP stays behind: the page
// reads it only without the JPEG, which every browser with WebGL 2 decodes.
const hashed = ['page.js', 'spheres.js', 'spheres.wasm', 'earth2048.jpg'];

function read(name) {
  try {
    return readFileSync(join(webDir, name));
  } catch (error) {
    console.error(`dist: ${error.message} (make web builds it)`);
    process.exit(1);
  }
}

const output = new Map();
let page = read('index.html').toString('utf8');
for (const name of hashed) {
  const bytes = read(name);
  const hash = createHash('sha256').update(bytes).digest('hex').slice(0, 16);
  const extension = extname(name);
  const published = `${basename(name, extension)}.${hash}${extension}`;
  output.set(published, bytes);
  // The page names each file as a quoted string: in its table of files and in its preloads.
  let count = 0;
  page = page.replace(new RegExp(`(["'])${name.replace(/\./g, '\\.')}\\1`, 'g'), (match, quote) => {
    count += 1;
    return `${quote}${published}${quote}`;
  });
  if (count === 0) {
    console.error(`dist: index.html does not name ${name} in quotes; nothing would load it`);
    process.exit(1);
  }
}
output.set('index.html', Buffer.from(page, 'utf8'));

rmSync(distDir, { recursive: true, force: true });
mkdirSync(distDir, { recursive: true });
for (const [name, bytes] of output) {
  // The system's gzip, as for build/web's copies: a percent smaller than zlib's at level 9.
  const packed = execFileSync('gzip', ['-9', '-n', '-c'], { input: bytes, maxBuffer: 1 << 30 });
  writeFileSync(join(distDir, name), bytes);
  writeFileSync(join(distDir, `${name}.gz`), packed);
  console.log(`${name}: ${bytes.length} bytes, ${packed.length} gzip -9`);
}
console.log(`dist: ${distDir}`);
