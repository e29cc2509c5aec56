// JavaScript the page's program links with: its AudioWorklet output
// (web_audio.cpp) and the clock that follows it (web_host_wait.cpp).
mergeInto(LibraryManager.library, {
  $tonmeraAudio: {
    kQuantum: 128,
    kRingQuanta: 4,         // frames kept queued in the worklet: 4 quanta
    kReportWindow: 64,      // reports the clock's offset is judged over
    rate: 0,
    wanted: false,          // the program opened the output
    context: null,
    node: null,
    running: false,
    sent: 0,                // frames posted to the worklet
    consumed: 0,            // frames it played from them
    underruns: 0,
    offsets: [],            // receipt time minus audio time of recent reports (ms)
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
        a.context = new AudioContext({sampleRate: a.rate, latencyHint: 'interactive'});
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
        a.running = true;
        a.fill();
      }).catch(function(e) { console.info('tonmera: no AudioWorklet (' + e + '), running silently'); });
    },

    report: function(r) {
      var a = tonmeraAudio;
      var now = performance.now();
      a.consumed += r.played;
      if (r.played < a.kQuantum) ++a.underruns;
      a.lastFrame = r.frame;
      a.lastReportMs = now;
      a.offsets.push(now - r.frame * 1000 / a.rate);
      if (a.offsets.length > a.kReportWindow) a.offsets.shift();
      if (r.loud >= 0 && a.pressMs >= 0) {
        a.latencies.push(a.offset() + r.loud * 1000 / a.rate - a.pressMs);
        a.pressMs = -1;
      }
      a.fill();
    },

    // performance.now() at the worklet's frame 0: the least delayed report tells.
    offset: function() {
      return Math.min.apply(null, tonmeraAudio.offsets);
    },

    // Keeps the ring full, from the program's stream.
    fill: function() {
      var a = tonmeraAudio;
      if (!a.running) return;
      while (a.sent - a.consumed < a.kRingQuanta * a.kQuantum) {
        var n = a.kQuantum;
        var p = _tonmera_web_audio_pull(n) >> 1;
        var samples = new Float32Array(n);
        var loud = -1;
        for (var i = 0; i < n; ++i) {
          var s = HEAP16[p + i];
          samples[i] = s / 32768;
          if (loud < 0 && (s > 8 || s < -8)) loud = i;
        }
        if (a.tap) a.tap.push(samples.slice());
        a.node.port.postMessage({samples: samples, loud: loud}, [samples.buffer]);
        a.sent += n;
      }
    },

    // The program's clock: once the worklet plays, the time of the frame at
    // the far end of its ring, which is where the stream is fed; the page's
    // clock before, and whenever the worklet's reports stop. Never backwards.
    // The program waits only while its clock is ahead of this one, and the
    // page feeds the worklet only while the program waits, so every frame
    // fed is one the program's clock has passed: no note is cut short or
    // stretched by a feed that came before the program wrote it.
    now: function() {
      var a = tonmeraAudio;
      var t = performance.now();
      if (a.running && t - a.lastReportMs < 50) {
        var quantumMs = a.kQuantum * 1000 / a.rate;
        t = a.offset() + (a.lastFrame + a.kRingQuanta * a.kQuantum) * 1000 / a.rate +
            Math.min(t - a.lastReportMs, quantumMs);
      }
      if (t > a.clockMs) a.clockMs = t;
      return a.clockMs;
    },
  },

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
});
