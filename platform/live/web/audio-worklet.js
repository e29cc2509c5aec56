// SPDX-License-Identifier: GPL-2.0-or-later
// The page's audio output, on the audio rendering thread: plays the chunks
// of samples the program posts, in order, and reports after every quantum how
// far it got, which paces the program's clock and its feeding, and whether a
// quantum came short while the sound was on (a hole heard).
'use strict';

const kLoud = 8 / 32768;   // as the feed judges a chunk's first sounding sample

class TonmeraOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];     // {samples: Float32Array, loud: index of its first sounding sample or -1}
    this.at = 0;          // read position in chunks[0]
    this.frame = 0;       // frames output since the start
    this.last = 0;        // the last sample played; held through an underrun
    this.loudFrame = -Infinity;   // the last frame played that sounded
    this.closed = false;
    this.port.onmessage = (e) => {
      if (e.data === 'close') this.closed = true;
      else this.chunks.push(e.data);
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0, loud = -1;
    while (i < out.length && this.chunks.length) {
      const c = this.chunks[0];
      const n = Math.min(out.length - i, c.samples.length - this.at);
      if (c.loud >= this.at && c.loud < this.at + n) loud = this.frame + i + (c.loud - this.at);
      out.set(c.samples.subarray(this.at, this.at + n), i);
      i += n;
      this.at += n;
      if (this.at === c.samples.length) {
        this.chunks.shift();
        this.at = 0;
      }
    }
    for (let k = i - 1; k >= 0; --k) {
      if (Math.abs(out[k]) > kLoud) {
        this.loudFrame = this.frame + k;
        break;
      }
    }
    // Short within a quantum of a sounding sample: the sound broke off.
    const hole = i < out.length && this.frame + i - this.loudFrame <= out.length;
    if (i > 0) this.last = out[i - 1];
    if (i < out.length) out.fill(this.last, i);
    this.frame += out.length;
    this.port.postMessage({frame: this.frame, played: i, loud, hole});
    return !this.closed;
  }
}

registerProcessor('tonmera-output', TonmeraOutput);
