// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the program: the canvas scaled to fit, the fullscreen
// button, the first key or tap that starts the sound, and the credits at exit.
'use strict';

const kWidth = 640, kHeight = 480;
const canvas = document.getElementById('canvas');
const stage = document.getElementById('stage');
const bar = document.getElementById('bar');
const statusLine = document.getElementById('status');
const credits = document.getElementById('credits');
const output = [];   // what the program wrote to its standard output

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

function showCredits() {
  credits.textContent = output.join('\n');
  document.body.classList.add('ended');
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
}

var Module = {
  canvas,
  arguments: ['--scale', '1'],
  // SDL's software renderer draws into a 2D canvas: no WebGL needed.
  preRun: [() => { ENV.SDL_VIDEODRIVER = 'emscripten'; ENV.SDL_RENDER_DRIVER = 'software'; }],
  print: (text) => output.push(text),
  printErr: (text) => console.info(text),
  setStatus: (text) => { statusLine.textContent = text; },
  onRuntimeInitialized: () => { statusLine.textContent = ''; canvas.focus(); },
  onExit: () => showCredits(),
};
