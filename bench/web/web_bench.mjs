// SPDX-License-Identifier: GPL-2.0-or-later
// Figures of the browser page in headless chromium from a local server: page
// load to the title screen, download size (gzip), click to the first sounding
// sample the AudioWorklet plays, key and pointer motion to the frame showing
// them, and the browser's CPU share while the main screen waits.
//
// With the desktop build at hand (BUILD, default build/), its own benchmarks'
// figures of the same steps are printed beside these.
//
//   node bench/web/web_bench.mjs   (WWW names the page; after scripts/web.sh and npm ci in tests/web)
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import * as d from '../../tests/web/driver.mjs';

const www = process.env.WWW || path.join(d.root, 'build-web/www');
const buildDir = process.env.BUILD || path.join(d.root, 'build');

// The lines of a desktop benchmark's output that match the patterns (null
// for each when it cannot run here).
function desktopLines(command, args, patterns) {
  let out = '';
  try {
    out = execFileSync(command, args, {cwd: buildDir, encoding: 'utf8', timeout: 120000,
                                       stdio: ['ignore', 'pipe', 'ignore']});
  } catch {}
  return patterns.map((p) => {
    const line = out.split('\n').find((l) => p.test(l));
    return line ? line.trim().replace(/^\d+\. /, '') : null;
  });
}
const kKam = [540, 360], kDelayField = [100, 450];

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return {n: s.length, median: q(0.5), p90: q(0.9), max: s[s.length - 1]};
};
// The page's budgets, each printed beside its figure.
const kBudget = {downloadKB: 700, loadMs: 1000, clickMs: 13, idlePercent: 5};
const budget = (value, limit, unit) => `(budget <= ${limit} ${unit}: ${value <= limit ? 'within' : 'OVER'})`;
const ms = (st) => `median ${st.median.toFixed(1)} ms, 90th ${st.p90.toFixed(1)} ms, max ${st.max.toFixed(1)} ms (${st.n})`;

// CPU time (ms) of a process and all its descendants, from /proc.
function cpuMs(pid) {
  const tick = 1000 / 100;   // USER_HZ
  const children = new Map();
  let own = 0;
  for (const p of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
    } catch {
      continue;
    }
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const ppid = Number(f[1]);
    const used = (Number(f[11]) + Number(f[12])) * tick;
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push({pid: Number(p), used});
    if (Number(p) === pid) own = used;
  }
  const walk = (p) => (children.get(p) || []).reduce((sum, c) => sum + c.used + walk(c.pid), 0);
  return own + walk(pid);
}

// Each frame the program shows (SDL's software renderer puts it on the 2D
// canvas) and each input event, stamped on the page's clock.
function instrument() {
  window.__frames = [];
  window.__inputs = [];
  window.__titleAt = -1;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(img, ...rest) {
    put.call(this, img, ...rest);
    const now = performance.now();
    window.__frames.push(now);
    if (window.__titleAt < 0 && img.width === 640 && img.data[(48 * 640 + 8) * 4 + 2] !== 0) window.__titleAt = now;
  };
  for (const type of ['keydown', 'mousemove'])
    window.addEventListener(type, (e) => window.__inputs.push({type, at: e.timeStamp}), true);
}

// Input (of a type) to the first frame shown after it, for the inputs since `from`.
async function inputToFrame(page, type, from) {
  return page.evaluate((type, from) => {
    const out = [];
    for (const i of window.__inputs.slice(from)) {
      if (i.type !== type) continue;
      const f = window.__frames.find((t) => t >= i.at);
      if (f !== undefined) out.push(f - i.at);
    }
    return out;
  }, type, from);
}

const server = await d.serve(www);
const {browser, close} = await d.launch();
try {
  console.log(`Browser page benchmark: ${await browser.version()}, page ${path.relative(process.cwd(), www)}`);

  let total = 0, gz = 0;
  const files = [];
  // Every file of the page, in folders too.
  const walk = (dir) => fs.readdirSync(dir, {withFileTypes: true}).flatMap((e) =>
    e.isDirectory() ? walk(path.join(dir, e.name)).map((f) => path.join(e.name, f)) : [e.name]);
  for (const f of walk(www)) {
    const body = fs.readFileSync(path.join(www, f));
    const packed = zlib.gzipSync(body, {level: 9}).length;
    total += body.length;
    gz += packed;
    files.push(`${f} ${(packed / 1024).toFixed(0)}`);
  }
  console.log(`1. download size: ${(gz / 1024).toFixed(0)} KB gzip ${budget(gz / 1024, kBudget.downloadKB, 'KB')}, ` +
              `${(total / 1024).toFixed(0)} KB as served`);
  console.log(`   KB gzip by file: ${files.join(', ')}`);

  // Each a first visit, in a context of its own: after one, the service worker serves the page.
  const loads = [], kept = [];
  for (let i = 0; i < 3; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(instrument);
    for (const times of [loads, kept]) {
      await page.goto(server.url);
      await page.waitForFunction(() => window.__titleAt >= 0, {timeout: 20000});
      times.push(await page.evaluate(() => window.__titleAt));
      await page.waitForFunction(async () => (await navigator.serviceWorker.getRegistration())?.active?.state === 'activated',
                                 {timeout: 20000});
    }
    await context.close();
  }
  const load = stats(loads);
  console.log(`2. page load to the title screen: ${ms(load)} ${budget(load.median, kBudget.loadMs, 'ms')}; ` +
              `again from the service worker's cache: ${ms(stats(kept))}`);

  const page = await browser.newPage();
  await page.setViewport({width: 800, height: 600});
  await page.evaluateOnNewDocument(instrument);
  await page.goto(server.url);
  await page.waitForFunction(() => window.__titleAt >= 0, {timeout: 20000});
  await d.moveTo(page, 400, 455);
  await d.key(page, 'Space');
  await d.settle(page, () => true, {quiet: 800});
  await page.waitForFunction(() => Module.tonmeraAudio && Module.tonmeraAudio.running, {timeout: 5000});

  // Click to sound: the reference tone, again and again.
  const [shortBefore, holesBefore] = await page.evaluate(() => [Module.tonmeraAudio.underruns, Module.tonmeraAudio.holes]);
  // Half of the clicks come after the sound has gone to sleep (2 s of quiet).
  for (let i = 0; i < 8; ++i) {
    await d.click(page, ...kKam);
    await d.sleep(i % 2 ? 1200 : 3000);
  }
  const audio = await page.evaluate(() => ({
    latencies: Module.tonmeraAudio.latencies, underruns: Module.tonmeraAudio.underruns, holes: Module.tonmeraAudio.holes,
    rate: Module.tonmeraAudio.context.sampleRate, baseLatency: Module.tonmeraAudio.context.baseLatency,
    outputLatency: Module.tonmeraAudio.context.outputLatency,
    keyOns: [0, 1, 2].map((i) => Module._tonmera_web_audio_stat(i))}));
  const click = stats(audio.latencies);
  console.log(`3. click (release) to the first sounding sample the worklet plays: ${ms(click)} ` +
              `${budget(click.median, kBudget.clickMs, 'ms median')}`);
  console.log(`   context ${audio.rate} Hz, base latency ${(audio.baseLatency * 1000).toFixed(1)} ms, ` +
              `output latency ${(audio.outputLatency * 1000).toFixed(1)} ms (the device's, after the worklet); ` +
              `${audio.underruns - shortBefore} quanta short meanwhile (${audio.underruns} since the start), ` +
              `${audio.holes - holesBefore} of them breaking off a sound (${audio.holes} since the start)`);
  console.log(`   of which the program's key-on write to its chunk taken for the worklet: mean ${audio.keyOns[1].toFixed(1)} ms, ` +
              `max ${audio.keyOns[2].toFixed(1)} ms (${audio.keyOns[0]} key-ons)`);

  // Pointer motion to frame, as the desktop benchmark measures it.
  await d.settle(page, () => true, {quiet: 800});
  let from = await page.evaluate(() => window.__inputs.length);
  for (let i = 0; i < 40; ++i) {
    const p = await d.pagePoint(page, 300 + (i % 2) * 20, 300);
    await page.mouse.move(p.x, p.y);
    await d.sleep(60);
  }
  console.log(`4. pointer motion to the frame showing it: ${ms(stats(await inputToFrame(page, 'mousemove', from)))}`);

  // Key to frame: digits typed into the note-length field.
  await d.click(page, ...kDelayField);
  await d.sleep(300);
  from = await page.evaluate(() => window.__inputs.length);
  for (let i = 0; i < 20; ++i) {
    await d.key(page, i % 2 ? 'Backspace' : '5');
    await d.sleep(100);
  }
  console.log(`5. key to the frame showing it (typing in a field): ${ms(stats(await inputToFrame(page, 'keydown', from)))}`);
  await d.key(page, 'Enter');

  // Idle: the main screen, nothing moving.
  await d.moveTo(page, 400, 455);
  await d.settle(page, () => true, {quiet: 1500});
  const pid = browser.process().pid;
  const m0 = await page.metrics();
  const c0 = cpuMs(pid), t0 = Date.now();
  await d.sleep(10000);
  const c1 = cpuMs(pid), t1 = Date.now();
  const m1 = await page.metrics();
  const wall = t1 - t0;
  const idleShare = 100 * (c1 - c0) / wall;
  console.log(`6. idle at the main screen for ${(wall / 1000).toFixed(1)} s: the whole browser ${idleShare.toFixed(1)} % ` +
              `of one core ${budget(idleShare, kBudget.idlePercent, '%')}, ` +
              `the page's main thread ${(100 * (m1.TaskDuration - m0.TaskDuration) * 1000 / wall).toFixed(1)} %`);

  console.log(`desktop build (${path.relative(process.cwd(), buildDir) || '.'}), the same steps:`);
  const soundBench = path.join(buildDir, 'bench_sound'), liveBench = path.join(buildDir, 'bench_live');
  const [keyOn] = fs.existsSync(soundBench)
    ? desktopLines(soundBench, [], [/key-on write to its block handed to the device: mean/]) : [null];
  console.log(`   3. ${keyOn || 'no figure (build/bench_sound missing)'} (bench_sound, its device thread simulated)`);
  const [motion, idle] = fs.existsSync(liveBench)
    ? desktopLines('xvfb-run', ['-a', liveBench], [/from the backend taking the event:/, /idle busy-polling/])
    : [null, null];
  console.log(`   4. motion to frame, ${motion || 'no figure (bench_live under xvfb-run)'}`);
  console.log(`   6. ${idle || 'no figure (bench_live under xvfb-run)'}`);
} finally {
  await close();
  server.stop();
}
