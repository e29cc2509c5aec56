// SPDX-License-Identifier: GPL-2.0-or-later
// JavaScript the page's program links with: its AudioWorklet output
// (host/web/audio.cpp), the clock and the wait that follow it
// (host/web/clock.cpp), and the history's storing and importing (page.js
// keeps them; an import runs at the start of the program's next wait).
//
// The worklet plays in quanta of 128 frames and reports after each one. The
// feed runs while the program waits, and takes the stream only up to the
// program's machine clock, so that every sample taken has all its register
// writes: no note is cut short or stretched by a feed that came before the
// program wrote it. While the worklet plays, what it has played paces the
// machine, a ring's depth ahead (host/web/audio.cpp): the program waits for
// the next report, which feeds it. The program's clock is the time of the frame a ring's depth past
// the last one played; it paces the machine before the worklet starts, while
// the sound sleeps and should the reports stop.
mergeInto(LibraryManager.library, {
  $tonmeraAudio__deps: ['$tonmeraWait'],
  $tonmeraAudio: {
    kQuantum: 128,
    kRingQuanta: 2,         // frames kept queued in the worklet: 2 quanta
    kReportWindow: 64,      // reports the clock's offset is judged over
    kQuietMs: 2000,         // silence after which the context sleeps until the next input
    kStaleMs: 50,           // reports this late: the worklet has stopped
    rate: 0,
    wanted: false,          // the program opened the output
    context: null,
    node: null,
    running: false,         // the worklet reports
    asleep: false,          // suspended while quiet
    lastLoudMs: 0,          // when a sounding chunk was last posted
    sent: 0,                // frames posted to the worklet
    consumed: 0,            // frames it played from them
    underruns: 0,           // quanta the worklet played short
    holes: 0,               // of them, those that broke off a sound
    offsets: [],            // receipt time minus audio time of recent reports (ms)
    frameZeroMs: 0,         // performance.now() at the worklet's frame 0: the least delayed report tells
    lastReportMs: 0,
    lastFrame: 0,
    clockMs: 0,             // the clock last handed out
    tap: null,              // when an array: every chunk posted is kept here (tests)
    pressMs: -1,            // the last press, for the latency figure
    latencies: [],          // press to the first sounding sample played (ms)

    supported: function() {
      return typeof AudioWorkletNode !== 'undefined' && typeof AudioContext !== 'undefined' &&
             typeof window !== 'undefined' && window.isSecureContext;
    },

    // Called on the first key or tap: the browser lets a context start only then.
    start: function() {
      var a = tonmeraAudio;
      if (!a.wanted || a.context) return;
      try {
        // The smallest device buffer the browser gives: quanta come evenly
        // instead of in bursts of a 10 ms buffer.
        a.context = new AudioContext({sampleRate: a.rate, latencyHint: 0});
      } catch (e) {
        console.info('tonmera: cannot start Web Audio (' + e + '), running silently');
        return;
      }
      a.context.resume();
      a.context.audioWorklet.addModule('audio-worklet.js').then(function() {
        if (!a.wanted) return;
        a.node = new AudioWorkletNode(a.context, 'tonmera-output',
                                      {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1]});
        a.node.port.onmessage = function(e) { a.report(e.data); };
        a.node.connect(a.context.destination);
      }).catch(function(e) { console.info('tonmera: no AudioWorklet (' + e + '), running silently'); });
    },

    report: function(r) {
      var a = tonmeraAudio;
      var now = performance.now();
      a.consumed += r.played;
      if (a.running && r.played < a.kQuantum) ++a.underruns;
      if (a.running && r.hole) ++a.holes;
      a.lastFrame = r.frame;
      a.lastReportMs = now;
      a.offsets.push(now - r.frame * 1000 / a.rate);
      if (a.offsets.length > a.kReportWindow) a.offsets.shift();
      a.frameZeroMs = Math.min.apply(null, a.offsets);
      // Its first report, at the start or after a sleep: the stream, left
      // behind the machine clock while the worklet stood, catches up. A
      // report that comes after the context was told to sleep is its last.
      if (a.asleep) return;
      if (!a.running) _tonmera_web_audio_catch_up();
      a.running = true;
      if (r.loud >= 0 && a.pressMs >= 0) {
        a.latencies.push(a.frameZeroMs + r.loud * 1000 / a.rate - a.pressMs);
        a.pressMs = -1;
      }
      a.fill();
      if (now - a.lastLoudMs > a.kQuietMs) a.sleep();
      tonmeraWait.reported();
    },

    // Quiet for a while: the context stops, and with it the audio thread's
    // work and the reports; the clock follows the page's clock meanwhile.
    sleep: function() {
      var a = tonmeraAudio;
      if (a.asleep || !a.context) return;
      a.asleep = true;
      a.running = false;
      a.context.suspend();
    },

    // Any input wakes it, before the program acts on the input: a click acts
    // on its release, by when the context runs again.
    wake: function() {
      var a = tonmeraAudio;
      a.lastLoudMs = performance.now();
      if (!a.asleep || !a.context) return;
      a.asleep = false;
      a.offsets = [];
      _tonmera_web_audio_catch_up();
      a.context.resume();
    },

    // Tops the ring up from the program's stream, as far as the program's
    // clock allows (host/web/audio.cpp), while the program waits; true when it
    // took something.
    fill: function() {
      var a = tonmeraAudio;
      if (!a.running || !tonmeraWait.waiting) return false;
      var before = a.sent;
      var n = a.kQuantum;
      while (a.sent - a.consumed < a.kRingQuanta * n) {
        var p = _tonmera_web_audio_pull(n) >> 1;
        if (!p) break;   // the program's clock is not that far yet
        var samples = new Float32Array(n);
        var loud = -1;
        for (var i = 0; i < n; ++i) {
          var s = HEAP16[p + i];
          samples[i] = s / 32768;
          if (loud < 0 && (s > 8 || s < -8)) loud = i;
        }
        if (loud >= 0) a.lastLoudMs = performance.now();
        if (a.tap) a.tap.push(samples.slice());
        a.node.port.postMessage({samples: samples, loud: loud}, [samples.buffer]);
        a.sent += n;
      }
      return a.sent > before;
    },

    // The worklet takes the stream now: it runs and its reports come.
    taking: function() {
      var a = tonmeraAudio;
      return a.running && !a.asleep && performance.now() - a.lastReportMs < a.kStaleMs;
    },

    // The program's clock: once the worklet plays, the time of the frame at
    // the far end of its ring; the page's clock before, and whenever the
    // worklet's reports stop. Never backwards.
    now: function() {
      var a = tonmeraAudio;
      var t = performance.now();
      if (a.running && t - a.lastReportMs < a.kStaleMs) {
        var quantumMs = a.kQuantum * 1000 / a.rate;
        t = a.frameZeroMs + (a.lastFrame + a.kRingQuanta * a.kQuantum) * 1000 / a.rate +
            Math.min(t - a.lastReportMs, quantumMs);
      }
      if (t > a.clockMs) a.clockMs = t;
      return a.clockMs;
    },
  },

  // The program's wait: until the clock reaches its end (checked at each
  // worklet report, which comes more evenly than a timer), or with fed set
  // until the next report (the feed has taken more by then), a timer as the
  // bound, and cut short by input so that a key or click is taken at once.
  // The program resumes after an input event's dispatch (SDL has queued the
  // event by then), and through callUserCallback, as after emscripten_sleep,
  // so that its end there ends the runtime and calls onExit.
  $tonmeraWait__deps: ['$callUserCallback'],
  $tonmeraWait: {
    kIdleMs: 20,            // the shortest wait while the sound sleeps
    waiting: false,
    untilMs: 0,             // the clock at which the wait ends
    resume: null,
    reported: function() {
      var w = tonmeraWait;
      if (w.waiting && _tonmera_web_clock_ms() >= w.untilMs) w.resume();
    },
    runJobs: function() {
      var jobs = Module['tonmeraJobs'];
      while (jobs && jobs.length) {
        try {
          jobs.shift()();
        } catch (e) {
          console.info('tonmera: ' + e);
        }
      }
    },
    wake: function() {
      var w = tonmeraWait;
      if (!w.waiting) return;
      var resume = w.resume;
      setTimeout(resume, 0);
    },
  },

  tonmera_web_sleep__deps: ['$tonmeraWait', '$tonmeraAudio', 'tonmera_web_clock_ms'],
  tonmera_web_sleep: function(ms, fed) {
    // While the sound sleeps nothing needs the feed, and input ends a wait
    // at once: the program waits longer and wakes less often.
    var a = tonmeraAudio;
    if ((a.asleep || !a.context) && ms < tonmeraWait.kIdleMs) ms = tonmeraWait.kIdleMs;
    // The page's work on the history (an import) is done here, at the
    // start of a wait: the program's stack is whole and it is between two
    // steps of its own, as when it writes a checked exercise. Not while the
    // stack is rewound, when this is called again to end the wait.
    if (Asyncify.state === Asyncify.State.Normal) tonmeraWait.runJobs();
    return Asyncify.handleSleep(function(wakeUp) {
      var w = tonmeraWait;
      var timer = 0;
      w.waiting = true;
      w.untilMs = fed ? -Infinity : _tonmera_web_clock_ms() + ms;
      w.resume = function() {
        if (!w.waiting) return;
        w.waiting = false;
        clearTimeout(timer);
        callUserCallback(wakeUp);
      };
      timer = setTimeout(w.resume, Math.ceil(ms));
      if (!Module['tonmeraWake']) Module['tonmeraWake'] = w.wake;
      tonmeraAudio.fill();
    });
  },

  // Before the program waits for the output: true when the feed took more
  // (its limit moved on) and there is no need to wait.
  tonmera_web_audio_feed__deps: ['$tonmeraAudio', '$tonmeraWait'],
  tonmera_web_audio_feed: function() {
    var w = tonmeraWait;
    var was = w.waiting;
    w.waiting = true;
    var fed = tonmeraAudio.fill();
    w.waiting = was;
    return fed ? 1 : 0;
  },

  tonmera_web_audio_queued__deps: ['$tonmeraAudio'],
  tonmera_web_audio_queued: function() { return tonmeraAudio.sent - tonmeraAudio.consumed; },

  tonmera_web_audio_taking__deps: ['$tonmeraAudio'],
  tonmera_web_audio_taking: function() { return tonmeraAudio.taking() ? 1 : 0; },

  tonmera_web_audio_supported__deps: ['$tonmeraAudio'],
  tonmera_web_audio_supported: function() { return tonmeraAudio.supported() ? 1 : 0; },

  tonmera_web_audio_open__deps: ['$tonmeraAudio'],
  tonmera_web_audio_open: function(rate) {
    var a = tonmeraAudio;
    a.rate = rate;
    a.wanted = true;
    Module['tonmeraAudio'] = a;
    if (Module['audioGestureSeen']) a.start();
  },

  tonmera_web_audio_close__deps: ['$tonmeraAudio'],
  tonmera_web_audio_close: function() {
    var a = tonmeraAudio;
    a.wanted = false;
    a.running = false;
    if (a.node) {
      a.node.port.postMessage('close');
      a.node.disconnect();
      a.node = null;
    }
    if (a.context) a.context.close();
    a.context = null;
  },

  tonmera_web_clock_ms__deps: ['$tonmeraAudio'],
  tonmera_web_clock_ms: function() { return tonmeraAudio.now(); },

  // SDL's browser audio calls these from its own JavaScript, which C never names.
  tonmera_web_audio_installed__deps: ['$autoResumeAudioContext', '$dynCall'],
  tonmera_web_audio_installed: function() {},

  // A record was written to the history in memory: the page stores it.
  tonmera_web_history_written: function() {
    if (Module.tonmeraStore) Module.tonmeraStore.save();
  },
});
