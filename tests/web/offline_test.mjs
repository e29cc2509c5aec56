// SPDX-License-Identifier: GPL-2.0-or-later
// The page without the network and as an installed app, in Debian's headless
// chromium: after one visit it opens, reaches the main screen and plays
// Камертон with the server stopped and the browser offline; a new build
// served is the whole of the next load, while a page opened before keeps
// its own build and the history stays; a server caught half way through an update gives no new
// build; the manifest and icons are valid and chromium finds the page
// installable.
//
//   node --test tests/web/offline_test.mjs   (WWW names the page)
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {test} from 'node:test';
import zlib from 'node:zlib';

import * as d from './driver.mjs';

const www = process.env.WWW || path.join(d.root, 'build-web/www');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tonmera-offline-'));
process.on('exit', () => fs.rmSync(scratch, {recursive: true, force: true}));

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const versionOf = (dir) => /const kVersion = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1];
const cacheOf = (version) => 'tonmera-build-' + version;

// A copy of the page that a test may rebuild.
function copyOfPage() {
  const dir = fs.mkdtempSync(path.join(scratch, 'www-'));
  for (const f of fs.readdirSync(www)) fs.copyFileSync(path.join(www, f), path.join(dir, f));
  return dir;
}

// What the build does after a change: the worker stamped afresh (WebVersion.cmake).
function stamp(dir) {
  execFileSync('cmake', [`-DWWW=${dir}`, `-DTEMPLATE=${path.join(d.root, 'platform/live/web/sw.js.in')}`,
                         '-P', path.join(d.root, 'cmake/WebVersion.cmake')], {stdio: ['ignore', 'ignore', 'inherit']});
}

// Every response the page gets, with its body.
function recordResponses(page) {
  const seen = [];
  page.on('response', (r) => seen.push(r.buffer().then((body) => ({url: r.url(), worker: r.fromServiceWorker(), body}),
                                                     () => ({url: r.url(), worker: r.fromServiceWorker(), body: null}))));
  return async () => Promise.all(seen);
}

// Until the worker of `version` is the one in charge and its cache holds
// every file: once that cache is there, no worker installing or waiting
// means that the worker which filled it is the active one.
async function waitKept(page, version, names) {
  await page.waitForFunction(async (cache, want) => {
    const r = await navigator.serviceWorker.getRegistration();
    if (!r || r.installing || r.waiting || !r.active || r.active.state !== 'activated') return false;
    if (!(await caches.has(cache))) return false;
    const kept = (await (await caches.open(cache)).keys()).map((q) => new URL(q.url).pathname.slice(1));
    return want.every((n) => kept.includes(n));
  }, {timeout: 30000, polling: 200}, cacheOf(version), names);
}

// Milliseconds from the start of the navigation to the title screen's first picture.
async function loadToTitle(page, url) {
  await page.goto(url);
  return page.waitForFunction(() => {
    const c = document.getElementById('canvas');
    const p = c.getContext('2d').getImageData(8, 48, 1, 1).data;   // the title bar's first pixel
    return (p[0] | p[1] | p[2]) !== 0 && performance.now();
  }, {timeout: 30000, polling: 'raf'}).then((h) => h.jsonValue());
}

// The page's files, as the worker lists them (everything in the folder but the worker).
const pageFiles = (dir) => fs.readdirSync(dir).filter((n) => n !== 'sw.js').sort();

test('after one visit the page opens and plays with the network off', {timeout: 180000}, async (t) => {
  const server = await d.serve(www);
  const {browser, close} = await d.launch();
  t.after(async () => { await close(); server.stop(); });
  const names = pageFiles(www);
  const {page, errors} = await d.open(browser, 'about:blank');
  const online = await loadToTitle(page, server.url);
  await waitKept(page, versionOf(www), names);
  const bytes = names.reduce((sum, n) => sum + fs.statSync(path.join(www, n)).size, 0);
  const gz = names.reduce((sum, n) => sum + zlib.gzipSync(fs.readFileSync(path.join(www, n)), {level: 9}).length, 0);
  t.diagnostic(`the worker keeps ${names.length} files, ${(bytes / 1024).toFixed(0)} KB (${(gz / 1024).toFixed(0)} KB gzip)`);

  // The network off: the server gone, and the browser offline.
  server.stop();
  await page.setOfflineMode(true);
  const responses = recordResponses(page);
  const offline = await loadToTitle(page, server.url);
  t.diagnostic(`load to the title screen: ${online.toFixed(0)} ms from the server, ${offline.toFixed(0)} ms offline ` +
               `(${(offline / online).toFixed(2)} of it)`);
  await d.toMainScreen(page);
  const before = await page.evaluate(() => {
    Module.tonmeraAudio.tap = [];
    return Module.tonmeraAudio.latencies.length;
  });
  await d.click(page, ...d.kKam);
  // A fifth of a second of the tone handed to the worklet (itself loaded
  // offline), and its first sounding sample played: the press's latency noted.
  const heard = () => page.evaluate(() => {
    const a = Module.tonmeraAudio;
    let loud = 0;
    for (const c of a.tap) for (const s of c) if (Math.abs(s) > 0.01) ++loud;
    return {loud, rate: a.context.sampleRate, played: a.latencies.length};
  });
  let h = await heard();
  for (const end = Date.now() + 30000; (h.loud < h.rate / 5 || h.played <= before) && Date.now() < end;
       h = await heard())
    await d.sleep(200);
  assert.ok(h.loud >= h.rate / 5 && h.played > before, `no tone played offline: ${JSON.stringify(h)}; ${errors}`);
  const got = await responses();
  const local = got.filter((r) => r.url.startsWith(server.url));
  // The worklet's module is fetched out of the page's sight: the tone is its proof.
  for (const n of ['index.html', 'page.js', 'tonmera.js', 'tonmera.wasm', 'tonmera.data'])
    assert.ok(local.some((r) => new URL(r.url).pathname === '/' + n || (n === 'index.html' && r.url === server.url)),
              `${n} was not loaded`);
  for (const r of local) assert.ok(r.worker, `${r.url} did not come from the worker`);
  assert.deepEqual(errors, []);
});

test('a new build is the whole of the next load; an open page keeps its own', {timeout: 180000}, async (t) => {
  const dir = copyOfPage();
  const server = await d.serve(dir);
  const {browser, close} = await d.launch();
  t.after(async () => { await close(); server.stop(); });
  const names = pageFiles(dir);
  const old = versionOf(dir);
  const oldWorklet = fs.readFileSync(path.join(dir, 'audio-worklet.js'), 'utf8');
  const {page: first} = await d.open(browser, server.url);
  await waitKept(first, old, names);
  await first.reload();   // now opened through the worker, as every visit after the first
  assert.ok(await first.evaluate(() => !!navigator.serviceWorker.controller), 'the worker does not serve the page');
  // Progress made before the update.
  await d.toMainScreen(first);
  await d.checkAnExercise(first);
  await first.waitForFunction(() => Module.tonmeraStore.saved >= 1, {timeout: 20000});
  const figures = await d.panelText(first);

  // The new build: two files changed, the worker stamped again.
  fs.appendFileSync(path.join(dir, 'audio-worklet.js'), '// rebuilt\n');
  fs.appendFileSync(path.join(dir, 'page.js'), '// rebuilt\n');
  stamp(dir);
  const fresh = versionOf(dir);
  assert.notEqual(fresh, old, 'the version did not change with the files');

  // A second page opens with the old build while the new one installs.
  const {page: second} = await d.open(browser, server.url);
  await waitKept(second, fresh, names);
  // The first page, opened with the old build, still gets the old build's files.
  const worklet = await first.evaluate(() => fetch('audio-worklet.js').then((r) => r.text()));
  if (worklet !== oldWorklet) {
    assert.fail(`a page of the old build was given a file of the new one (caches: ${
      await first.evaluate(() => caches.keys())})`);
  }

  // The next load: every file from the worker, and every one the new build's.
  const third = await browser.newPage();
  const responses = recordResponses(third);
  await third.goto(server.url);
  await d.toMainScreen(third);
  const local = (await responses()).filter((r) => r.url.startsWith(server.url));
  assert.ok(local.length >= 5, `only ${local.length} files were loaded`);
  for (const r of local) {
    const name = new URL(r.url).pathname.slice(1) || 'index.html';
    assert.ok(r.worker, `${name} did not come from the worker`);
    assert.equal(sha256(r.body), sha256(fs.readFileSync(path.join(dir, name))), `${name} is not the new build's`);
  }
  assert.equal(await d.panelText(third), figures, 'the update lost the history');
  // The old build's cache goes once no page uses it.
  await first.close();
  await second.close();
  await third.reload();
  await third.waitForFunction(async (keep, gone) => (await caches.has(keep)) && !(await caches.has(gone)),
                              {timeout: 20000, polling: 200}, cacheOf(fresh), cacheOf(old))
    .catch(async () => assert.fail(`caches left: ${await third.evaluate(() => caches.keys())}`));
});

test('a server caught half way through an update gives no new build', {timeout: 120000}, async (t) => {
  const dir = copyOfPage();
  const server = await d.serve(dir);
  const {browser, close} = await d.launch();
  t.after(async () => { await close(); server.stop(); });
  const names = pageFiles(dir);
  const old = versionOf(dir);
  const {page} = await d.open(browser, server.url);
  await waitKept(page, old, names);
  const oldPage = fs.readFileSync(path.join(dir, 'page.js'));

  // The worker of the new build is there, one of its files is not yet.
  fs.appendFileSync(path.join(dir, 'page.js'), '// rebuilt\n');
  stamp(dir);
  const fresh = versionOf(dir);
  fs.writeFileSync(path.join(dir, 'page.js'), oldPage);
  const outcome = await page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    const found = new Promise((resolve) => r.addEventListener('updatefound', () => {
      const w = r.installing;
      w.addEventListener('statechange', () => { if (w.state === 'redundant' || w.state === 'activated') resolve(w.state); });
    }));
    await r.update().catch(() => {});
    return found;
  });
  assert.equal(outcome, 'redundant', 'the new worker was installed over a half-updated server');
  assert.deepEqual(await page.evaluate(async (a, b) => [await caches.has(a), await caches.has(b)], cacheOf(old),
                                       cacheOf(fresh)), [true, false]);
  // The next load is the old build, whole.
  const responses = recordResponses(page);
  await page.reload();
  await d.toMainScreen(page);
  for (const r of (await responses()).filter((x) => x.url.startsWith(server.url))) {
    const name = new URL(r.url).pathname.slice(1) || 'index.html';
    assert.ok(r.worker, `${name} did not come from the worker`);
    if (name === 'page.js') assert.equal(sha256(r.body), sha256(oldPage), 'page.js is not the old build\'s');
  }
});

test('the manifest is valid and chromium finds the page installable', {timeout: 120000}, async (t) => {
  const server = await d.serve(www);
  const {browser, close} = await d.launch();
  t.after(async () => { await close(); server.stop(); });
  const {page, errors} = await d.open(browser, server.url);
  await waitKept(page, versionOf(www), pageFiles(www));
  const cdp = await page.createCDPSession();
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, [], 'the manifest has faults');
  assert.equal(new URL(manifest.url).pathname, '/manifest.webmanifest');
  const m = JSON.parse(manifest.data);
  assert.equal(m.name, 'Tonmera');
  assert.ok(m.short_name && m.short_name.length <= 12, `short name "${m.short_name}"`);
  assert.equal(m.display, 'standalone');
  assert.equal(new URL(m.start_url, manifest.url).href, server.url);

  // The icons: PNG files of the sizes they claim, drawn as the desktop's.
  const sizes = [];
  for (const icon of m.icons) {
    const size = await page.evaluate(async (src) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      return `${img.naturalWidth}x${img.naturalHeight}`;
    }, new URL(icon.src, manifest.url).href);
    assert.equal(size, icon.sizes, `${icon.src} is ${size}`);
    assert.equal(icon.type, 'image/png');
    sizes.push(size);
  }
  assert.deepEqual(sizes.sort(), ['192x192', '512x512']);
  const favicon = await page.$eval('link[rel=icon]', (l) => l.href);
  assert.ok(m.icons.some((i) => new URL(i.src, manifest.url).href === favicon), `the page's icon is ${favicon}`);

  // The colours are the program's: the page's black and the title bar's blue.
  const title = await d.settle(page, (f) => (f[(48 * 640 + 8) * 3] | f[(48 * 640 + 8) * 3 + 1] | f[(48 * 640 + 8) * 3 + 2]) !== 0);
  const hex = (f, x, y) => '#' + [0, 1, 2].map((k) => f[(y * 640 + x) * 3 + k].toString(16).padStart(2, '0')).join('');
  assert.equal(m.theme_color, hex(title, 8, 48), 'the theme is not the title bar\'s colour');
  assert.equal(await page.$eval('meta[name=theme-color]', (e) => e.content), m.theme_color);
  const body = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  const rgb = body.match(/\d+/g).slice(0, 3).map((v) => Number(v).toString(16).padStart(2, '0')).join('');
  assert.equal(m.background_color, '#' + rgb, 'the background is not the page\'s');

  const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, [], 'chromium does not find the page installable');
  assert.deepEqual(errors, []);
});
