// SPDX-License-Identifier: GPL-2.0-or-later
// A history carried between the page and the desktop, in Debian's headless
// chromium: exported, read by the desktop program, imported into another
// browser's page (in the middle of an exercise, and while the page is still
// storing a checked one) with no exercise twice, also as the desktop keeps
// it (WAL mode); a file that is not a history refused in one line with the
// page's history as it was.
//
//   node --test tests/web/import_test.mjs   (WWW and BUILD name the page and the desktop build)
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {test} from 'node:test';

import * as d from './driver.mjs';

const www = process.env.WWW || path.join(d.root, 'build-web/www');
const buildDir = process.env.BUILD || path.join(d.root, 'build');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tonmera-import-'));
process.on('exit', () => fs.rmSync(scratch, {recursive: true, force: true}));

// SQLite files written by Python's sqlite3 (Emscripten, which builds the
// page, runs on Python): script gets the connection as c.
function sqliteFile(name, script) {
  const file = path.join(scratch, name);
  execFileSync('python3', ['-c', `import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\n${script}\nc.commit()`,
                           file]);
  return file;
}

// The same history as if kept on another machine: every exercise a minute earlier.
function shifted(file) {
  const copy = path.join(scratch, 'shifted.sqlite');
  fs.copyFileSync(file, copy);
  execFileSync('python3', ['-c', `import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute('UPDATE exercise SET checked_at = checked_at - 60')
c.commit()`, copy]);
  return copy;
}

const exercisesIn = (figures) => Number(/(\d+) exercises? checked/.exec(figures)?.[1] ?? 0);

// The page's history file as base64, as the program has it in memory.
const storedFile = (page) => page.evaluate(() => {
  const data = FS.readFile(UTF8ToString(Module._tonmera_web_history_path()));
  let s = '';
  for (let i = 0; i < data.length; i += 4096) s += String.fromCharCode(...data.subarray(i, i + 4096));
  return btoa(s);
});

// The page's writes to IndexedDB held back until released (a slow browser).
async function holdStores(page) {
  await page.evaluate(() => {
    const real = FS.syncfs.bind(FS);
    window.heldStores = [];
    FS.syncfs = (populate, done) => {
      if (populate === true) return real(populate, done);
      window.heldStores.push(() => real(false, done));
    };
  });
}
async function releaseStores(page, saved) {
  await page.waitForFunction((n) => {
    while (window.heldStores.length) window.heldStores.shift()();
    return !Module.tonmeraStore.busy && Module.tonmeraStore.saved >= n;
  }, {timeout: 20000, polling: 100}, saved);
}

test('a history carried to the desktop and into another browser, no exercise twice', {timeout: 300000}, async (t) => {
  const server = await d.serve(www);
  t.after(() => server.stop());
  let exported, figures;

  await t.test('exported: the desktop program prints the panel\'s figures', async () => {
    const {browser, close} = await d.launch();
    try {
      const {page, errors} = await d.open(browser, server.url);
      await d.toMainScreen(page);
      await d.checkAnExercise(page);
      await page.waitForFunction(() => Module.tonmeraStore.saved >= 1, {timeout: 20000});
      figures = await d.panelText(page);
      exported = await d.exportHistory(page, scratch);
      assert.deepEqual(errors.filter((e) => !e.startsWith('request failed')), []);
    } finally {
      await close();
    }
    assert.equal(exercisesIn(figures), 1, figures);
    assert.equal(d.desktopStats(buildDir, exported), figures);
  });

  await t.test('imported into a fresh profile: the same figures, once however often, kept at once', async () => {
    const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
    const other = shifted(exported);
    let {browser, close} = await d.launch({profile});
    let kept;
    try {
      const {page, errors} = await d.open(browser, server.url);
      await d.panelText(page);
      const chart = () => page.$eval('#stats-chart', (img) => img.src);
      const emptyChart = await chart();
      await d.toMainScreen(page);
      // In the middle of an exercise: it plays on meanwhile.
      await d.click(page, ...d.kPlay);
      const playing = await d.grab(page);
      const line = await d.importHistory(page, exported);
      assert.ok((d.difference(await d.grab(page), playing)?.count ?? 0) < 1000,
                'the exercise had ended before the import: not a test of an import during one');
      assert.match(line, /добавлено упражнений: 1; уже были в истории: 0/);
      // The panel as the import left it, then as opened afresh.
      assert.equal(await page.$eval('#stats-text', (e) => e.textContent), figures);
      assert.notEqual(await chart(), emptyChart, 'the chart did not follow the import');
      assert.equal(await d.panelText(page), figures);
      await page.waitForFunction(() => Module.tonmeraStore.saved >= 1, {timeout: 20000});
      // Again: nothing doubled, nothing to store.
      assert.match(await d.importHistory(page, exported), /добавлено упражнений: 0; уже были в истории: 1/);
      assert.equal(await d.panelText(page), figures);
      // The exercise that played goes on to its check; the record is still
      // being stored when another history comes in.
      await d.settle(page, (f) => (d.difference(f, playing)?.count ?? 0) > 1000, {timeout: 20000});
      await d.click(page, ...d.noteKey(1));
      const answered = await d.settle(page, () => true);
      await holdStores(page);
      await d.click(page, ...d.kCheck);
      const checked = await d.settle(page, (f) => (d.difference(f, answered)?.count ?? 0) > 2000);
      await d.key(page, 'Enter');
      await d.settle(page, (f) => (d.difference(f, checked)?.count ?? 0) > 2000);
      assert.deepEqual(await page.evaluate(() => [Module.tonmeraStore.busy, window.heldStores.length]), [true, 1],
                       'the checked exercise was not being stored');
      assert.match(await d.importHistory(page, other), /добавлено упражнений: 1; уже были в истории: 0/);
      await releaseStores(page, 3);
      kept = await d.panelText(page);
      assert.equal(exercisesIn(kept), 3, kept);
      assert.deepEqual(errors.filter((e) => !e.startsWith('request failed')), []);
    } finally {
      await close();
    }
    // Stored: the browser started again on the profile has all three, and
    // its export is the desktop's history of them.
    ({browser, close} = await d.launch({profile}));
    try {
      const {page} = await d.open(browser, server.url);
      assert.equal(await d.panelText(page), kept, 'the restarted browser lost what was imported');
      assert.equal(d.desktopStats(buildDir, await d.exportHistory(page, scratch)), kept);
    } finally {
      await close();
    }
  });

  await t.test('a history as the desktop keeps it (WAL mode): the same figures', async () => {
    const wal = path.join(scratch, 'desktop.sqlite');
    fs.copyFileSync(exported, wal);
    execFileSync('python3', ['-c', `import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
assert c.execute('PRAGMA journal_mode = WAL').fetchone()[0] == 'wal'
c.close()`, wal]);
    assert.deepEqual([...fs.readFileSync(wal).subarray(18, 20)], [2, 2], 'not a WAL-mode file');
    const {browser, close} = await d.launch();
    try {
      const {page} = await d.open(browser, server.url);
      assert.match(await d.importHistory(page, wal), /добавлено упражнений: 1; уже были в истории: 0/);
      assert.equal(await d.panelText(page), figures);
    } finally {
      await close();
    }
  });

  await t.test('in English: the button and the line', async () => {
    const {browser, close} = await d.launch();
    try {
      const {page} = await d.open(browser, server.url + '?lang=en');
      assert.equal(await page.$eval('#import', (b) => b.textContent), 'Add a history from a file');
      assert.equal(await d.importHistory(page, exported), 'Exercises added from the file: 1; already in the history: 0.');
    } finally {
      await close();
    }
  });

  await t.test('a file that is not a history: refused in one line, the history as it was', async (t) => {
    const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
    const cases = [
      {name: 'random bytes', file: () => {
        const f = path.join(scratch, 'noise.sqlite');
        fs.writeFileSync(f, crypto.randomBytes(8192));
        return f;
      }},
      {name: 'an empty file', file: () => {
        const f = path.join(scratch, 'empty.sqlite');
        fs.writeFileSync(f, '');
        return f;
      }},
      {name: 'a database of another program', file: () =>
        sqliteFile('contacts.sqlite', "c.execute('CREATE TABLE contact (name TEXT, phone TEXT)')\n" +
                                      "c.execute(\"INSERT INTO contact VALUES ('a', '1')\")")},
      {name: 'Tonmera\'s marks on other tables', file: () =>
        sqliteFile('other-tables.sqlite', "c.execute('PRAGMA application_id = 1416588909')\n" +
                                          "c.execute('PRAGMA user_version = 2')\n" +
                                          "c.execute('CREATE TABLE exercise (id INTEGER PRIMARY KEY, at TEXT)')")},
      {name: 'a history cut short', file: () => {
        const f = path.join(scratch, 'cut.sqlite');
        const data = fs.readFileSync(exported);
        fs.writeFileSync(f, data.subarray(0, data.length / 2));
        return f;
      }},
    ];
    let {browser, close} = await d.launch({profile});
    let stored, before;
    try {
      const {page, errors} = await d.open(browser, server.url);
      await d.importHistory(page, exported);
      await page.waitForFunction(() => Module.tonmeraStore.saved >= 1, {timeout: 20000});
      stored = await storedFile(page);
      before = await d.panelText(page);
      assert.equal(before, figures);
      for (const c of cases) {
        await t.test(c.name, async () => {
          const file = c.file();
          const line = await d.importHistory(page, file);
          assert.match(line, /nothing imported$/);
          assert.ok(line.startsWith(path.basename(file) + ' '), `the line does not name the file: ${line}`);
          assert.ok(!line.includes('\n'), line);
          assert.equal(await storedFile(page), stored, 'the history file changed');
          assert.equal(await d.panelText(page), before);
        });
      }
      assert.equal(await page.evaluate(() => Module.tonmeraStore.saved), 1, 'a refused file was stored');
      assert.deepEqual(errors.filter((e) => !e.startsWith('request failed')), []);
    } finally {
      await close();
    }
    // What the browser keeps is the same file.
    ({browser, close} = await d.launch({profile}));
    try {
      const {page} = await d.open(browser, server.url);
      assert.equal(await d.panelText(page), before);
      assert.equal(await storedFile(page), stored);
    } finally {
      await close();
    }
  });
});
