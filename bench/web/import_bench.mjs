// SPDX-License-Identifier: GPL-2.0-or-later
// The page's merge of a history file beside the desktop's, in one run:
// build/bench_history --merge-source writes a history of 1000 exercises (as
// the desktop keeps it) and times the desktop's merge of it into a new
// history and again into the same; the page in headless chromium then
// imports that file into a fresh profile twice, and the program's own time
// for each merge is printed with its ratio to the desktop's.
//
//   node bench/web/import_bench.mjs   (WWW names the page, BUILD the desktop
//   build; after scripts/web.sh and npm ci in tests/web)
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import * as d from '../../tests/web/driver.mjs';

const www = process.env.WWW || path.join(d.root, 'build-web/www');
const buildDir = process.env.BUILD || path.join(d.root, 'build');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tonmera-import-bench-'));
process.on('exit', () => fs.rmSync(scratch, {recursive: true, force: true}));

// The desktop's figures: written where its scratch files go, a real disk.
const source = path.join(scratch, 'history.sqlite');
const line = execFileSync(path.join(buildDir, 'bench_history'), ['--merge-source', source],
                          {cwd: buildDir, encoding: 'utf8'}).trim();
const m = /new history\s+([\d.]+) ms.*again\s+([\d.]+) ms/.exec(line);
if (!m) throw new Error(`bench_history said: ${line}`);
const desktop = [Number(m[1]), Number(m[2])];

const server = await d.serve(www);
const {browser, close} = await d.launch();
const page = [];
try {
  const {page: p} = await d.open(browser, server.url);
  await p.waitForFunction(() => Module.calledRun, {timeout: 30000});
  for (let i = 0; i < 2; ++i) {
    // Emscripten binds an export on its first call, replacing what was
    // there: the timer goes round the call each time anew.
    await p.evaluate(() => {
      const merge = Module._tonmera_web_import;
      Module._tonmera_web_import = (...a) => {
        const t = performance.now();
        const r = merge(...a);
        window.mergeMs = performance.now() - t;
        return r;
      };
    });
    const said = await d.importHistory(p, source);
    page.push(await p.evaluate(() => window.mergeMs));
    console.log(`page: ${said}`);
  }
} finally {
  await close();
  server.stop();
}
const row = (what, k) =>
  `${what.padEnd(34)} desktop ${desktop[k].toFixed(1).padStart(7)} ms   page ${page[k].toFixed(1).padStart(7)} ms` +
  `   page/desktop ${(page[k] / desktop[k]).toFixed(2)}`;
console.log(row('1000 exercises into a new history', 0));
console.log(row('the same again (all there already)', 1));
