// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the program: the canvas scaled to fit, the fullscreen
// button, the first key or tap that starts the sound, the credits at exit,
// and the history: kept in the browser's IndexedDB (Emscripten's IDBFS,
// stored after every checked exercise), shown with its chart in a panel,
// exported as the desktop's file, and a history file merged into it.
'use strict';

const kWidth = 640, kHeight = 480;
const canvas = document.getElementById('canvas');
const stage = document.getElementById('stage');
const bar = document.getElementById('bar');
const statusLine = document.getElementById('status');
const credits = document.getElementById('credits');
const output = [];   // what the program wrote to its standard output
const noticeBox = document.getElementById('notice');

const kTexts = {
  ru: {
    notKept: 'Браузер не даёт места для истории: проверенные упражнения не сохранятся (',
    mayClear: 'Браузер не обещает хранить историю постоянно: при нехватке места он может её стереть.',
    exportName: 'tonmera-history.sqlite',
    imported: (added, already) => `Из файла добавлено упражнений: ${added}; уже были в истории: ${already}.`,
    unreadable: (name, why) => `Файл ${name} не читается (${why}); ничего не добавлено.`,
  },
  en: {
    notKept: 'The browser gives the history no storage: checked exercises will not be kept (',
    mayClear: 'The browser does not promise to keep the history: it may clear it when short of space.',
    exportName: 'tonmera-history.sqlite',
    imported: (added, already) => `Exercises added from the file: ${added}; already in the history: ${already}.`,
    unreadable: (name, why) => `${name} cannot be read (${why}); nothing imported.`,
  },
};
// The learning mode and the language: from the address (?learn, ?lang=en),
// else as last chosen here; what the address says is remembered.
const kLanguages = ['ru', 'en'];
function settings() {
  const query = new URLSearchParams(location.search);
  let saved = {};
  try {
    saved = JSON.parse(localStorage.getItem('tonmera.settings') || '{}') || {};
  } catch (e) {}
  const chosen = {
    learn: query.has('learn') ? query.get('learn') !== '0' : !!saved.learn,
    lang: kLanguages.includes(query.get('lang')) ? query.get('lang')
        : kLanguages.includes(saved.lang) ? saved.lang : 'ru',
  };
  remember(chosen);
  return chosen;
}
function remember(chosen) {
  try {
    localStorage.setItem('tonmera.settings', JSON.stringify(chosen));
  } catch (e) {}
}
const chosen = settings();
let texts = kTexts[chosen.lang];
const programArguments = ['--scale', '1'];
if (chosen.learn) programArguments.push('--learn');
if (chosen.lang !== 'ru') programArguments.push('--lang', chosen.lang);

// The controls start the program again with what they say (its command
// line is read once); the address loses its own settings meanwhile.
const learnBox = document.getElementById('learn');
const langMenu = document.getElementById('lang');
learnBox.checked = chosen.learn;
langMenu.value = chosen.lang;
function restartWith(change) {
  remember({...chosen, ...change});
  location.replace(location.pathname);
}
learnBox.addEventListener('change', () => restartWith({learn: learnBox.checked}));
langMenu.addEventListener('change', () => restartWith({lang: langMenu.value}));
if (chosen.lang === 'en') {
  document.documentElement.lang = 'en';
  for (const [id, label] of [['stats', 'Statistics'], ['fullscreen', 'Full screen'], ['export', 'Save the history to a file'],
                             ['import', 'Add a history from a file'],
                             ['close-panel', 'Close'], ['learn-label', 'Learning mode']])
    document.getElementById(id).textContent = label;
}

function notice(line) {
  const p = document.createElement('p');
  p.textContent = line;
  noticeBox.appendChild(p);
}

// The history's folder in IndexedDB. It is read in before the program
// starts and written back after every record; storage that fails is said
// once, and the session plays on with the history in memory.
const kDataHome = '/data';
const store = {
  mounted: false,
  failed: false,
  busy: false,       // a write to IndexedDB under way
  again: false,      // another record came meanwhile
  saved: 0,          // writes completed (tests wait on it)
  fail(why) {
    if (this.failed) return;
    this.failed = true;
    notice(texts.notKept + (why && (why.message || why.name) || why) + ').');
  },
  mount() {
    try {
      FS.mkdir(kDataHome);
      if (typeof indexedDB === 'undefined') throw new Error('no IndexedDB');
      FS.mount(IDBFS, {}, kDataHome);
    } catch (e) {
      this.fail(e);
      return;
    }
    this.mounted = true;
    addRunDependency('history');
    FS.syncfs(true, (err) => {
      if (err) this.fail(err);
      removeRunDependency('history');
    });
    if (navigator.storage && navigator.storage.persist) {
      navigator.storage.persist().then((granted) => { if (!granted) notice(texts.mayClear); },
                                       () => notice(texts.mayClear));
    }
  },
  save() {
    if (!this.mounted || this.failed) return;
    if (this.busy) {
      this.again = true;
      return;
    }
    this.busy = true;
    FS.syncfs(false, (err) => {
      this.busy = false;
      if (err) {
        this.fail(err);
        return;
      }
      ++this.saved;
      if (this.again) {
        this.again = false;
        this.save();
      }
    });
  },
};

// The largest whole factor that fits; below one screen's size, whatever fits.
function scaleFor(w, h) {
  const k = Math.floor(Math.min(w / kWidth, h / kHeight));
  return k >= 1 ? k : Math.min(w / kWidth, h / kHeight);
}

// The picture centred, as large as fits where the fullscreen button does not
// cover it: beside the button when the margins leave room, else below it.
function fitCanvas() {
  stage.style.top = '0px';
  const w = stage.clientWidth;
  let k = scaleFor(w, stage.clientHeight);
  if (!document.fullscreenElement) {
    const b = bar.getBoundingClientRect();
    const left = (w - kWidth * k) / 2, top = (stage.clientHeight - kHeight * k) / 2;
    if (left + kWidth * k > b.left && left < b.right && top < b.bottom) {
      stage.style.top = Math.ceil(b.bottom) + 'px';
      k = scaleFor(w, stage.clientHeight);
    }
  }
  canvas.style.width = kWidth * k + 'px';
  canvas.style.height = kHeight * k + 'px';
  canvas.classList.toggle('shrunk', k < 1);
}
window.addEventListener('resize', fitCanvas);
document.addEventListener('fullscreenchange', fitCanvas);
fitCanvas();

document.getElementById('fullscreen').addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else stage.requestFullscreen().catch(() => {});
  canvas.focus();
});

// The first key or tap starts the sound (browsers let audio start only
// then). A tap made before any key is the title screen's key. Every press is
// noted for the click-to-sound figure.
let keySeen = false;
function gesture(e) {
  const audio = Module.tonmeraAudio;
  if (audio) audio.pressMs = e.timeStamp;
  if (!Module.audioGestureSeen) {
    Module.audioGestureSeen = true;
    if (audio) audio.start();
  }
}
window.addEventListener('keydown', (e) => { keySeen = true; gesture(e); }, true);
// A button acts on its release: the click-to-sound figure counts from there.
canvas.addEventListener('pointerup', (e) => {
  if (Module.tonmeraAudio) Module.tonmeraAudio.pressMs = e.timeStamp;
}, true);
canvas.addEventListener('pointerdown', (e) => {
  gesture(e);
  if (e.pointerType === 'touch' && !keySeen && Module._tonmera_web_title_tap) {
    keySeen = true;
    Module._tonmera_web_title_tap();
  }
  canvas.focus();
}, true);

// Input wakes the program from its wait, and the sound from its sleep.
for (const type of ['keydown', 'keyup', 'pointerdown', 'pointerup', 'pointermove'])
  window.addEventListener(type, () => {
    if (Module.tonmeraAudio) Module.tonmeraAudio.wake();
    if (Module.tonmeraWake) Module.tonmeraWake();
  });

// The statistics panel: what tonmera --stats prints and its chart, from the
// program's own code, read afresh each time it opens.
const panelText = document.getElementById('stats-text');
const panelChart = document.getElementById('stats-chart');
const panelResult = document.getElementById('panel-result');
// The program's answer as text (ccall would wait on a program asleep in its loop).
const call = (name) => UTF8ToString(Module['_' + name]());
function refreshPanel() {
  if (!Module.calledRun) return;
  panelText.textContent = call('tonmera_web_stats');
  const svg = call('tonmera_web_chart');
  if (svg) panelChart.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
  panelChart.hidden = !svg;
}
document.getElementById('stats').addEventListener('click', () => {
  document.body.classList.toggle('panel');
  if (document.body.classList.contains('panel')) refreshPanel();
  else canvas.focus();
});
document.getElementById('close-panel').addEventListener('click', () => {
  document.body.classList.remove('panel');
  canvas.focus();
});

// The history file as it is, for tonmera --history FILE on the desktop.
document.getElementById('export').addEventListener('click', () => {
  const file = call('tonmera_web_history_path');
  let data;
  try {
    data = FS.readFile(file);
  } catch (e) {
    panelResult.textContent = call('tonmera_web_stats').split('\n')[0];
    return;
  }
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([data], {type: 'application/vnd.sqlite3'}));
  a.download = texts.exportName;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
});

// A history file picked by the user, merged into the page's by the
// program's own code (the desktop's merge: no exercise twice), then stored.
// The program runs it at the start of its next wait (library_tonmera.js),
// never while a wait holds its stack unwound; the file waits meanwhile in
// memory, outside the stored folder.
const importPicker = document.getElementById('import-file');
let imports = 0;
document.getElementById('import').addEventListener('click', () => importPicker.click());
importPicker.addEventListener('change', async () => {
  const file = importPicker.files[0];
  importPicker.value = '';
  if (!file) return;
  const from = '/import-' + ++imports + '.sqlite';
  try {
    const data = new Uint8Array(await file.arrayBuffer());
    while (!Module.calledRun) await new Promise((r) => setTimeout(r, 50));   // a pick made while loading
    FS.writeFile(from, data);
  } catch (e) {
    panelResult.textContent = texts.unreadable(file.name, e && (e.message || e.name) || e);
    return;
  }
  Module.tonmeraJobs.push(() => {
    const size = lengthBytesUTF8(from) + 1;
    const counts = Module._malloc(8 + size);
    let line;
    try {
      stringToUTF8(from, counts + 8, size);
      const ok = Module._tonmera_web_import(counts + 8, counts, counts + 4);
      const added = getValue(counts, 'i32'), already = getValue(counts + 4, 'i32');
      line = ok ? texts.imported(added, already) : call('tonmera_web_answer').split(from).join(file.name);
      if (added > 0) store.save();
    } finally {
      Module._free(counts);
      try { FS.unlink(from); } catch (e) {}
    }
    panelResult.textContent = line;
    ++Module.tonmeraImported;
    refreshPanel();
  });
  if (Module.tonmeraWake) Module.tonmeraWake();
});

function showCredits() {
  credits.textContent = output.join('\n');
  document.body.classList.add('ended');
  document.body.classList.remove('panel');   // its figures and buttons need the program
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
}

var Module = {
  canvas,
  arguments: programArguments,
  // SDL's software renderer draws into a 2D canvas: no WebGL needed.
  preRun: [() => {
    ENV.SDL_VIDEODRIVER = 'emscripten';
    ENV.SDL_RENDER_DRIVER = 'software';
    // The language is the page's choice (--lang), not the browser's:
    // without one, the original texts.
    ENV.LANG = 'C.UTF-8';
    delete ENV.LANGUAGE;
    delete ENV.LC_ALL;
    delete ENV.LC_MESSAGES;
    ENV.XDG_DATA_HOME = kDataHome;   // the history's default place: tonmera/history.sqlite there
    store.mount();
  }],
  tonmeraStore: store,
  tonmeraJobs: [],       // the page's work on the history, done at the program's next wait
  tonmeraImported: 0,    // imports done (tests wait on it)
  print: (text) => output.push(text),
  printErr: (text) => console.info(text),
  setStatus: (text) => { statusLine.textContent = text; },
  onRuntimeInitialized: () => { statusLine.textContent = ''; canvas.focus(); },
  onExit: () => showCredits(),
};

// The page's files kept for use without the network (sw.js), registered once
// the page has loaded so that the worker's downloads come after the page's.
if ('serviceWorker' in navigator && window.isSecureContext) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch((e) => console.info('tonmera: not kept for offline use (' + e + ')'));
  });
}
