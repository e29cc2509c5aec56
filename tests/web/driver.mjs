// SPDX-License-Identifier: GPL-2.0-or-later
// Drives the browser page in Debian's headless chromium: a local server for
// build-web/www, a fresh browser profile, and helpers that read the canvas
// and move, wait and press as a person does.
import {spawn, execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (apt-get install chromium)');
}

// Serves www on a free port of 127.0.0.1; resolves to {url, stop}.
export function serve(www) {
  const server = spawn(process.execPath, [path.join(root, 'platform/live/web/serve.js'), www, '0'],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.once('exit', (code) => reject(new Error(`the page server ended (${code})`)));
    server.stdout.once('data', (d) => resolve({url: String(d).trim(), stop: () => server.kill()}));
  });
}

// A browser on a fresh profile, removed at close; or on the profile folder
// given, kept (a browser closed and started again on it).
export async function launch({profile: kept} = {}) {
  const profile = kept || fs.mkdtempSync(path.join(os.tmpdir(), 'tonmera-chromium-'));
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', '--disable-quic', '--disable-gpu', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromiumPath(), headless: true, args,
                                          userDataDir: profile});
  const close = async () => {
    await browser.close();
    if (!kept) fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

// One page of the program with everything it says to the console noted.
export async function open(browser, url, viewport = {width: 800, height: 600}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
  const started = Date.now();
  await page.goto(url);
  return {page, errors, started};
}

// The canvas as 640x480 RGB bytes (the program's own pixels, before scaling).
export async function grab(page) {
  const data = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return btoa(s);
  });
  return Buffer.from(data, 'base64');
}

// A PNG file's pixels as 640x480 RGB bytes, decoded by the browser.
export async function decodePng(page, file) {
  const url = 'data:image/png;base64,' + fs.readFileSync(file).toString('base64');
  const data = await page.evaluate(async (u) => {
    const img = new Image();
    img.src = u;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, img.width, img.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return btoa(s);
  }, url);
  return Buffer.from(data, 'base64');
}

// The bounding box of the pixels where a and b differ, or null.
export function difference(a, b, width = 640) {
  let box = null;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]) continue;
    const p = i / 3, x = p % width, y = Math.floor(p / width);
    if (!box) box = {x0: x, y0: y, x1: x, y1: y, count: 0};
    box.x0 = Math.min(box.x0, x); box.x1 = Math.max(box.x1, x);
    box.y0 = Math.min(box.y0, y); box.y1 = Math.max(box.y1, y);
    ++box.count;
  }
  return box;
}

// Waits until the canvas holds still for `quiet` ms and `accept` takes it.
export async function settle(page, accept = () => true, {quiet = 400, timeout = 30000} = {}) {
  const end = Date.now() + timeout;
  let last = await grab(page), since = Date.now();
  for (;;) {
    await sleep(100);
    const now = await grab(page);
    if (!now.equals(last)) {
      last = now;
      since = Date.now();
    } else if (Date.now() - since >= quiet && accept(now)) {
      return now;
    }
    if (Date.now() > end) throw new Error('the canvas did not settle on the expected screen');
  }
}

// Page coordinates of the centre of screen pixel (x, y) at the canvas's scale.
export async function pagePoint(page, x, y) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    return {left: b.left, top: b.top, width: b.width};
  });
  const k = r.width / 640;
  return {x: r.left + (x + 0.5) * k, y: r.top + (y + 0.5) * k};
}

// Move, wait, press, hold, release: the way a person clicks.
export async function click(page, x, y) {
  const p = await pagePoint(page, x, y);
  await page.mouse.move(p.x, p.y);
  await sleep(80);
  await page.mouse.down();
  await sleep(60);
  await page.mouse.up();
  await sleep(80);
}

export async function moveTo(page, x, y) {
  const p = await pagePoint(page, x, y);
  await page.mouse.move(p.x, p.y);
  await sleep(150);
}

export async function key(page, name) {
  await page.keyboard.down(name);
  await sleep(60);
  await page.keyboard.up(name);
  await sleep(80);
}

// Writes the desktop program's headless picture of the main screen (pointer
// at 505,190), with the tool's options given (--lang CODE), and gives its path.
export function desktopPicture(buildDir, options = []) {
  const tool = path.join(buildDir, 'tonmera-screenshot');
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tonmera-shot-')), 'main.png');
  execFileSync(tool, [...options, out], {cwd: buildDir, stdio: ['ignore', 'ignore', 'inherit']});
  return out;
}
export const kPictureX = 505, kPictureY = 190;

// The screens and buttons the tests press.
export const kPlay = [75, 420], kExit = [290, 420], kCheck = [540, 330], kKam = [540, 360];
export const noteKey = (k) => [496, k === 1 ? 85 : 66 + 20 * k];   // the left keyboard's key k
const titleShown = (f) => {
  const i = (48 * 640 + 8) * 3;   // the title bar's first pixel
  return (f[i] | f[i + 1] | f[i + 2]) !== 0;
};

// From the title screen to the main screen.
export async function toMainScreen(page) {
  const title = await settle(page, titleShown);
  await moveTo(page, 400, 455);
  await key(page, 'Space');
  return settle(page, (f) => (difference(f, title)?.count ?? 0) > 100000);
}

// A note exercise played, answered on key 1, checked, and the check window closed.
export async function checkAnExercise(page) {
  await click(page, ...kPlay);
  const playing = await grab(page);
  await settle(page, (f) => (difference(f, playing)?.count ?? 0) > 1000, {timeout: 20000});
  await click(page, ...noteKey(1));
  const answered = await settle(page, () => true);
  await click(page, ...kCheck);
  const checked = await settle(page, (f) => (difference(f, answered)?.count ?? 0) > 2000);
  await key(page, 'Enter');
  return settle(page, (f) => (difference(f, checked)?.count ?? 0) > 2000);
}

// The program's history as the page's statistics panel shows it.
export async function panelText(page) {
  await page.waitForFunction(() => Module.calledRun, {timeout: 30000});
  const open = await page.evaluate(() => document.body.classList.contains('panel'));
  if (!open) await page.click('#stats');
  await page.waitForFunction(() => document.body.classList.contains('panel'), {timeout: 5000});
  const text = await page.$eval('#stats-text', (e) => e.textContent);
  await page.click('#close-panel');
  return text;
}

// What the desktop program prints for a history file, in the page's locale.
export function desktopStats(buildDir, file) {
  return execFileSync(path.join(buildDir, 'tonmera'), ['--history', file, '--stats'],
                      {env: {...process.env, LANG: 'C.UTF-8', LANGUAGE: '', LC_ALL: '', LC_MESSAGES: ''}})
    .toString();
}

// Downloads the history through the panel's button into a new folder under
// scratch; gives the file's path.
export async function exportHistory(page, scratch) {
  const folder = fs.mkdtempSync(path.join(scratch, 'download-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder});
  await page.click('#stats');
  await page.click('#export');
  const file = path.join(folder, 'tonmera-history.sqlite');
  for (const end = Date.now() + 20000; Date.now() < end; await sleep(100)) {
    if (fs.existsSync(file) && !fs.readdirSync(folder).some((n) => n.endsWith('.crdownload'))) break;
  }
  await page.click('#close-panel');
  if (!fs.existsSync(file)) throw new Error('nothing was downloaded');
  return file;
}

// Picks file in the panel's import button's file chooser, as a person does,
// and waits until the program has merged it; gives the line the panel says.
export async function importHistory(page, file) {
  await page.waitForFunction(() => Module.calledRun, {timeout: 30000});
  const before = await page.evaluate(() => Module.tonmeraImported);
  if (!await page.evaluate(() => document.body.classList.contains('panel'))) await page.click('#stats');
  const [chooser] = await Promise.all([page.waitForFileChooser({timeout: 10000}), page.click('#import')]);
  await chooser.accept([file]);
  await page.waitForFunction((n) => Module.tonmeraImported > n, {timeout: 20000}, before);
  const line = await page.$eval('#panel-result', (e) => e.textContent);
  await page.click('#close-panel');
  return line;
}
