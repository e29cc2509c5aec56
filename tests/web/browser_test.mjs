// SPDX-License-Identifier: GPL-2.0-or-later
// The browser page in Debian's headless chromium, from a local server: the
// title screen, the main screen as the desktop program draws it at every
// whole scale, a note exercise played, answered and checked, the reference
// tone's pitch in the samples handed to Web Audio, and the credits after
// Выход; nothing on the console's error channel throughout. On a touch
// screen, taps pass the title screen and press Выход. Without AudioWorklet,
// SDL's browser audio plays.
//
//   node --test tests/web/browser_test.mjs   (WWW and BUILD name the page and the desktop build)
import assert from 'node:assert/strict';
import path from 'node:path';
import {test} from 'node:test';

import * as d from './driver.mjs';

const www = process.env.WWW || path.join(d.root, 'build-web/www');
const buildDir = process.env.BUILD || path.join(d.root, 'build');

const kPlay = [75, 420], kExit = [290, 420], kCheck = [540, 330], kKam = [540, 360];
const noteKey = (k) => [496, k === 1 ? 85 : 66 + 20 * k];   // the left keyboard's key k

// Colour of pixel (x, y) as 0xRRGGBB.
const at = (f, x, y) => (f[(y * 640 + x) * 3] << 16) | (f[(y * 640 + x) * 3 + 1] << 8) | f[(y * 640 + x) * 3 + 2];
const blank = (f) => f.every((v) => v === 0);

// Normalized correlation of the samples with themselves `lag` later, over [from, to).
function correlation(s, from, to, lag) {
  let sum = 0, a = 0, b = 0;
  for (let i = from; i + lag < to; ++i) {
    sum += s[i] * s[i + lag];
    a += s[i] * s[i];
    b += s[i + lag] * s[i + lag];
  }
  return sum / Math.sqrt(a * b || 1);
}

// Frequency of the loud middle of a tone: the period found by autocorrelation
// between 300 and 600 Hz, then refined over as many periods as the tone holds.
function pitch(samples, rate) {
  let first = samples.findIndex((s) => Math.abs(s) > 0.01);
  let last = samples.length - 1;
  while (last > first && Math.abs(samples[last]) <= 0.01) --last;
  assert.ok(first >= 0 && last - first > rate / 10, 'no tone of at least 100 ms in the samples');
  const span = last - first;
  first += Math.floor(span * 0.2);
  last -= Math.floor(span * 0.2);
  let period = 0, best = -2;
  for (let lag = Math.floor(rate / 600); lag <= Math.ceil(rate / 300); ++lag) {
    const c = correlation(samples, first, last, lag);
    if (c > best) [best, period] = [c, lag];
  }
  assert.ok(best > 0.9, `the tone has no clear period (correlation ${best.toFixed(3)})`);
  const periods = Math.floor((last - first) / 2 / period);
  let lagBest = 0;
  best = -2;
  for (let lag = periods * period - periods; lag <= periods * period + periods; ++lag) {
    const c = correlation(samples, first, last, lag);
    if (c > best) [best, lagBest] = [c, lag];
  }
  // Between the samples: the peak of the parabola through the best lag and its neighbours.
  const l = correlation(samples, first, last, lagBest - 1), r = correlation(samples, first, last, lagBest + 1);
  const lag = lagBest + 0.5 * (l - r) / (l - 2 * best + r);
  return periods * rate / lag;
}

test('the page in a real browser', {timeout: 180000}, async (t) => {
  const server = await d.serve(www);
  const {browser, close} = await d.launch();
  t.after(async () => { await close(); server.stop(); });
  const {page, errors} = await d.open(browser, server.url);

  let title;
  await t.test('the title screen comes up by itself', async () => {
    // Its title bar: one colour across the screen's width, across rows 40 to 55.
    title = await d.settle(page, (f) => !blank(f) && at(f, 8, 48) !== 0 && at(f, 8, 48) === at(f, 628, 48));
  });

  let main;
  await t.test('a key opens the main screen, as the desktop program draws it', async () => {
    await d.moveTo(page, d.kPictureX, d.kPictureY);
    await d.key(page, 'Space');
    await d.moveTo(page, d.kPictureX, d.kPictureY);
    const desktop = await d.decodePng(page, d.desktopPicture(buildDir));
    main = await d.settle(page, (f) => d.difference(f, desktop) === null, {timeout: 30000})
      .catch(async () => {
        const box = d.difference(await d.grab(page), desktop);
        assert.fail(`main screen differs from the desktop picture in ${JSON.stringify(box)}`);
      });
    assert.ok(d.difference(main, title), 'the main screen is the title screen');
  });

  await t.test('the pointer lands on the same pixel at every whole scale', async () => {
    for (const k of [2, 3, 1]) {
      await page.setViewport({width: 640 * k + 40, height: 480 * k + 40});
      // The page lays the canvas out again in its own time.
      await page.waitForFunction((w) => document.getElementById('canvas').getBoundingClientRect().width === w,
                                 {timeout: 20000}, 640 * k).catch(() => {});
      const css = await page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().width);
      assert.equal(css, 640 * k, `canvas not scaled by ${k}`);
      await d.moveTo(page, d.kPictureX - 40, d.kPictureY);   // away, then back: it must move
      await d.moveTo(page, d.kPictureX, d.kPictureY);
      const f = await d.settle(page, (g) => d.difference(g, main) === null, {timeout: 20000})
        .catch(async () => assert.fail(`at scale ${k} the screen differs in ${
          JSON.stringify(d.difference(await d.grab(page), main))}`));
      assert.ok(f);
    }
    await page.setViewport({width: 800, height: 600});
    await page.waitForFunction(() => document.getElementById('canvas').getBoundingClientRect().width === 640,
                               {timeout: 20000});
  });

  await t.test('the fullscreen button never covers the picture; shrunk, the picture is smoothed', async () => {
    for (const [width, height] of [[1280, 960], [680, 520], [640, 480], [400, 300]]) {
      await page.setViewport({width, height});
      await d.sleep(200);
      const r = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
        const rendering = getComputedStyle(document.getElementById('canvas')).imageRendering;
        return {canvas: box('canvas'), button: box('fullscreen'), rendering};
      });
      const c = r.canvas, b = r.button, at = `at ${width}x${height}`;
      const apart = b.right <= c.left || b.left >= c.right || b.bottom <= c.top || b.top >= c.bottom;
      assert.ok(apart, `${at} the button ${JSON.stringify(b)} covers the picture ${JSON.stringify(c)}`);
      assert.ok(c.left >= 0 && c.top >= 0 && c.right <= width && c.bottom <= height, `${at} the picture is cut`);
      assert.equal(r.rendering === 'auto', c.width < 640, `${at} a ${c.width} pixel wide picture is ${r.rendering}`);
    }
    await page.setViewport({width: 800, height: 600});
    await d.sleep(200);
  });

  await t.test('a note exercise is played, answered and checked', async () => {
    await d.click(page, ...kPlay);
    // Played: once the notes have sounded, the keyboards take answers.
    const playing = await d.grab(page);
    await d.settle(page, (f) => (d.difference(f, playing)?.count ?? 0) > 1000, {timeout: 20000});
    await d.click(page, ...noteKey(1));
    const answered = await d.settle(page, () => true);
    await d.click(page, ...kCheck);
    const checked = await d.settle(page, (f) => {
      const box = d.difference(f, answered);
      return box && box.count > 2000;   // the check window, not just a button pressed
    });
    await d.key(page, 'Enter');
    const closed = await d.settle(page, (f) => {
      const box = d.difference(f, checked);
      return box && box.count > 2000;
    });
    assert.ok(d.difference(closed, checked), 'the check window stayed');
  });

  await t.test('the reference tone sounds at 437.7 Hz in the samples handed to Web Audio', async (s) => {
    const rate = await page.evaluate(() => {
      const a = Module.tonmeraAudio;
      a.tap = [];
      return a.context.sampleRate;
    });
    await d.click(page, ...kKam);
    // Two and a half seconds of what Web Audio was handed, however long a
    // loaded machine takes to hand it.
    await page.waitForFunction((n) => Module.tonmeraAudio.tap.reduce((sum, c) => sum + c.length, 0) >= n,
                               {timeout: 30000}, Math.round(2.5 * rate));
    const samples = await page.evaluate(() => {
      const a = Module.tonmeraAudio;
      const all = [];
      for (const c of a.tap) for (const s of c) all.push(s);
      a.tap = null;
      return all;
    });
    const f = pitch(samples, rate);
    const held = await page.evaluate(() => [3, 4].map((i) => Module._tonmera_web_audio_stat(i)));
    s.diagnostic(`reference tone: ${f.toFixed(2)} Hz at ${rate} Hz; ${held[0]} gap samples, ${held[1]} lead-in samples so far`);
    assert.ok(Math.abs(f - 437.7) < 0.5, `the reference tone measures ${f.toFixed(2)} Hz`);
  });

  await t.test('Выход ends the program with the credits on the page', async () => {
    await d.settle(page, () => true);
    await d.click(page, ...kExit);
    await page.waitForFunction(() => document.body.classList.contains('ended'), {timeout: 30000});
    const credits = await page.$eval('#credits', (e) => e.textContent);
    assert.match(credits, /Программисты: /);
    assert.match(credits, /Написание программ на заказ: /);
    const visible = await page.$eval('#credits', (e) => e.getBoundingClientRect().height > 0);
    assert.ok(visible, 'the credits are not shown');
  });

  await t.test('nothing went to the console as an error', () => {
    assert.deepEqual(errors, []);
  });
});

test('on a touch screen: a tap passes the title screen, a tap is a click', {timeout: 60000}, async (t) => {
  const server = await d.serve(www);
  const {browser, close} = await d.launch();
  t.after(async () => { await close(); server.stop(); });
  const {page, errors} = await d.open(browser, server.url,
                                      {width: 800, height: 600, hasTouch: true, isMobile: false});
  const title = await d.settle(page, (f) => !blank(f) && at(f, 8, 48) !== 0);
  const tap = async (x, y) => {
    const p = await d.pagePoint(page, x, y);
    await page.touchscreen.tap(p.x, p.y);
    await d.sleep(150);
  };
  await tap(320, 300);
  // The main screen: most of the screen changes.
  await d.settle(page, (f) => (d.difference(f, title)?.count ?? 0) > 100000);
  await tap(...kExit);
  await page.waitForFunction(() => document.body.classList.contains('ended'), {timeout: 30000});
  assert.deepEqual(errors, []);
});

test('without AudioWorklet the sound goes through SDL', {timeout: 60000}, async (t) => {
  const server = await d.serve(www);
  const {browser, close} = await d.launch();
  t.after(async () => { await close(); server.stop(); });
  const page = await browser.newPage();
  await page.setViewport({width: 800, height: 600});
  await page.evaluateOnNewDocument(() => { delete window.AudioWorkletNode; });
  const errors = [], said = [];
  page.on('console', (m) => (m.type() === 'error' ? errors : said).push(m.text()));
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(server.url);
  const title = await d.settle(page, (f) => !blank(f) && at(f, 8, 48) !== 0);
  await d.moveTo(page, 400, 455);
  await d.key(page, 'Space');
  await d.settle(page, (f) => (d.difference(f, title)?.count ?? 0) > 100000);
  await d.click(page, ...kKam);
  // SDL's browser audio at the context's rate, converted from the chip's.
  const sdlAudio = (l) => /^tonmera: sound: emscripten, \d+ Hz .* converted from the chip's 49716 Hz/.test(l);
  for (const end = Date.now() + 30000; !said.some(sdlAudio) && Date.now() < end;) await d.sleep(100);
  assert.ok(said.some(sdlAudio), said.join('\n'));
  const running = await page.evaluate(() => Module.SDL2.audioContext && Module.SDL2.audioContext.state);
  assert.equal(running, 'running');
  assert.deepEqual(errors, []);
});
