#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The test command's sound-server stage: the program through real sound
# servers it starts itself, headless (PipeWire with WirePlumber and
# pipewire-pulse, and PulseAudio, each with a null sink), then the
# benchmark of the sound at the sink. Run after the normal build (build/).
# PipeWire and PulseAudio are both installed; neither runs as the
# machine's own server, and pipewire-alsa is not installed, so ALSA's
# default stays as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
echo "== the sound through real sound servers"
ctest --test-dir "$build" --output-on-failure -L soundserver
echo "== the sound at the servers' sinks (a benchmark: figures, no targets)"
(cd "$build" && ./bench_sound_servers "${SOUND_BENCH_CLICKS:-20}")
