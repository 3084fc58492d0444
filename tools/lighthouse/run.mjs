// Lighthouse's four scores (performance, accessibility, best practices, SEO) of the page, on
// its mobile and desktop settings, in the installed Chromium with WebGL 2 on SwiftShader as in
// the web tests. The folder is served as tests/web/static-server.mjs serves it, gzip included.
// Usage: node run.mjs [DIR [RUNS]]   (DIR defaults to build/dist, RUNS to 1); each report is
// left as DIR/../lighthouse/{mobile,desktop}-N.json. CHROME_PATH or CHROMIUM picks the browser.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import { findChromium } from '../../tests/web/browser.mjs';
import { serve } from '../../tests/web/static-server.mjs';

const dir = resolve(process.argv[2] ?? 'build/dist');
const runs = Number(process.argv[3] ?? 1);
const reports = join(dirname(dir), 'lighthouse');
mkdirSync(reports, { recursive: true });

const server = await serve(dir);
const flags = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-quic', '--no-first-run', '--no-default-browser-check'];
// Chromium's sandbox refuses to start as root.
if (process.getuid?.() === 0) flags.push('--no-sandbox');
const chrome = await chromeLauncher.launch({
  chromePath: process.env.CHROME_PATH ?? findChromium(),
  chromeFlags: flags,
});
const categories = ['performance', 'accessibility', 'best-practices', 'seo'];
try {
  for (const [form, config] of [['mobile', undefined], ['desktop', desktopConfig]]) {
    for (let run = 1; run <= runs; ++run) {
      const result = await lighthouse(server.url, {
        port: chrome.port, output: 'json', logLevel: 'error', onlyCategories: categories,
      }, config);
      writeFileSync(join(reports, `${form}-${run}.json`), result.report);
      const { categories: scores, audits } = result.lhr;
      const figures = categories.map((name) => Math.round(scores[name].score * 100));
      // The scored audits short of full marks, to say where the points went.
      const failing = Object.values(scores).flatMap((category) => category.auditRefs)
          .filter((ref) => ref.weight > 0 && audits[ref.id].score !== null && audits[ref.id].score < 1)
          .map((ref) => ref.id);
      console.log(`${form} ${run}: ${figures.join(' / ')} (performance / accessibility / ` +
          `best practices / SEO); TBT ${audits['total-blocking-time'].numericValue.toFixed(0)} ms, ` +
          `LCP ${audits['largest-contentful-paint'].numericValue.toFixed(0)} ms` +
          (failing.length ? `; below full marks: ${[...new Set(failing)].join(', ')}` : ''));
    }
  }
} finally {
  chrome.kill();
  await server.close();
}
