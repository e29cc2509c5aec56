// SPDX-License-Identifier: GPL-2.0-or-later
// The page as a practice tool, in Debian's headless chromium: the history
// kept in the browser's storage across a reload and a restart of the
// browser, shown in the statistics panel as the desktop's --stats prints
// it; exported to the desktop program; storage that fails said once while
// the session plays on; the language and the learning mode chosen.
//
//   node --test tests/web/practice_test.mjs   (WWW and BUILD name the page and the desktop build)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {test} from 'node:test';

import * as d from './driver.mjs';

const www = process.env.WWW || path.join(d.root, 'build-web/www');
const buildDir = process.env.BUILD || path.join(d.root, 'build');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tonmera-practice-'));
process.on('exit', () => fs.rmSync(scratch, {recursive: true, force: true}));

const desktopStats = (file) => d.desktopStats(buildDir, file);

async function waitSaved(page, n) {
  await page.waitForFunction((k) => Module.tonmeraStore.saved >= k, {timeout: 20000}, n);
}

test('the history is kept, shown and carried to the desktop', {timeout: 240000}, async (t) => {
  const server = await d.serve(www);
  t.after(() => server.stop());
  const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
  let exported, figures;

  await t.test('a checked exercise is there after a reload and after the browser is started again', async () => {
    let {browser, close} = await d.launch({profile});
    try {
      const {page, errors} = await d.open(browser, server.url);
      const before = await d.panelText(page);
      await d.toMainScreen(page);
      await d.checkAnExercise(page);
      await waitSaved(page, 1);
      const after = await d.panelText(page);
      assert.notEqual(after, before, 'the panel did not change with the exercise');
      // The chart beside the figures: the program's SVG, as the browser draws it.
      await page.click('#stats');
      const chart = await page.$eval('#stats-chart', async (img) => {
        await img.decode();
        return {src: img.src.slice(0, 26), width: img.naturalWidth, height: img.naturalHeight};
      });
      await page.click('#close-panel');
      assert.deepEqual(chart, {src: 'data:image/svg+xml;charset', width: 960, height: 540});
      await page.reload();
      assert.equal(await d.panelText(page), after, 'the reload lost the exercise');
      assert.deepEqual(errors.filter((e) => !e.startsWith('request failed')), []);
      figures = after;
    } finally {
      await close();
    }
    ({browser, close} = await d.launch({profile}));
    try {
      const {page} = await d.open(browser, server.url);
      assert.equal(await d.panelText(page), figures, 'the restarted browser lost the exercise');
      exported = await d.exportHistory(page, scratch);
    } finally {
      await close();
    }
  });

  await t.test('the exported file is the desktop\'s history: --stats prints the panel\'s figures', () => {
    assert.equal(desktopStats(exported), figures);
  });

});

test('?lang=en and ?learn reach the program, and are remembered and offered beside the picture', {timeout: 120000},
     async (t) => {
  const server = await d.serve(www);
  const {browser, close} = await d.launch();
  t.after(async () => { await close(); server.stop(); });
  const {page, errors} = await d.open(browser, server.url + '?lang=en');
  const args = () => page.evaluate(() => Module.arguments.join(' '));
  await page.waitForFunction(() => Module.calledRun, {timeout: 30000});
  assert.equal(await args(), '--scale 1 --lang en');
  // The English main screen, as the desktop program draws it in English.
  await d.toMainScreen(page);
  await d.moveTo(page, d.kPictureX, d.kPictureY);
  const english = await d.decodePng(page, d.desktopPicture(buildDir, ['--lang', 'en']));
  await d.settle(page, (f) => d.difference(f, english) === null, {timeout: 30000})
    .catch(async () => assert.fail(`the English main screen differs in ${
      JSON.stringify(d.difference(await d.grab(page), english))}`));
  // The learning mode added by the address, the language remembered.
  await page.goto(server.url + '?learn');
  await page.waitForFunction(() => Module.calledRun, {timeout: 30000});
  assert.equal(await args(), '--scale 1 --learn --lang en');
  // Remembered: the address without them starts the same program.
  await page.goto(server.url);
  await page.waitForFunction(() => Module.calledRun, {timeout: 30000});
  assert.equal(await args(), '--scale 1 --learn --lang en');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('learn').checked,
                                              document.getElementById('lang').value]), [true, 'en']);
  // The controls: the language back to Russian, then the learning mode off.
  await Promise.all([page.waitForNavigation(), page.select('#lang', 'ru')]);
  await page.waitForFunction(() => Module.calledRun, {timeout: 30000});
  assert.equal(await args(), '--scale 1 --learn');
  await Promise.all([page.waitForNavigation(), page.click('#learn')]);
  await page.waitForFunction(() => Module.calledRun, {timeout: 30000});
  assert.equal(await args(), '--scale 1');
  assert.deepEqual(errors, []);
});

// Storage that fails, as a browser with no quota for the page, or one whose
// private window gives IndexedDB no room, does: every write refused.
const storageCases = [
  {name: 'every write refused for want of quota', fails: 'save', setup: () => {
    IDBObjectStore.prototype.put = function() { throw new DOMException('no quota', 'QuotaExceededError'); };
  }},
  {name: 'no IndexedDB at all', fails: 'mount', setup: () => {
    Object.defineProperty(window, 'indexedDB', {get() { throw new DOMException('denied', 'SecurityError'); }});
  }},
];
for (const c of storageCases) {
  test(`storage that fails (${c.name}): one notice, and the session plays on`, {timeout: 120000}, async (t) => {
    const server = await d.serve(www);
    const {browser, close} = await d.launch();
    t.after(async () => { await close(); server.stop(); });
    const page = await browser.newPage();
    await page.setViewport({width: 800, height: 600});
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.evaluateOnNewDocument(c.setup);
    await page.goto(server.url);
    await d.toMainScreen(page);
    await d.checkAnExercise(page);
    await page.waitForFunction(() => Module.tonmeraStore.failed, {timeout: 20000});
    // The session goes on: the next exercise is played, answered and checked.
    await d.checkAnExercise(page);
    const notices = await page.$$eval('#notice p', (ps) => ps.map((p) => p.textContent));
    const failing = notices.filter((l) => /не сохранятся|not be kept/.test(l));
    assert.equal(failing.length, 1, notices.join('\n'));
    assert.equal(await page.evaluate(() => Module.tonmeraStore.saved), 0);
    assert.deepEqual(errors, []);
  });
}

test('the page asks for persistent storage and says when it is refused', {timeout: 60000}, async (t) => {
  const server = await d.serve(www);
  const {browser, close} = await d.launch();
  t.after(async () => { await close(); server.stop(); });
  const {page} = await d.open(browser, server.url);
  await page.waitForFunction(() => Module.calledRun, {timeout: 30000});
  const granted = await page.evaluate(() => navigator.storage.persisted());
  const said = async () => (await page.$$eval('#notice p', (ps) => ps.map((p) => p.textContent)))
    .some((l) => /стереть|clear it/.test(l));
  if (!granted) await page.waitForFunction(() => /стереть|clear it/.test(document.getElementById('notice').textContent),
                                           {timeout: 10000});
  assert.equal(await said(), !granted);
});
