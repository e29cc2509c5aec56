// SPDX-License-Identifier: GPL-2.0-or-later
// The page's JavaScript that the program calls (library_tonmera.js). What
// the page calls back is marked EMSCRIPTEN_KEEPALIVE where it is defined
// (host/web/audio.cpp, host/web/window.cpp), which exports it.
#pragma once

extern "C" {

// The page's clock in milliseconds: the frames the audio output played, once it plays.
double tonmera_web_clock_ms();
// Unwinds to the page's event loop (Asyncify) for ms, or, with fed, until
// the audio output's next report.
void tonmera_web_sleep(double ms, int fed);

// The AudioWorklet output.
int tonmera_web_audio_supported();
int tonmera_web_audio_taking();
int tonmera_web_audio_feed();
// Frames handed to the worklet that it has not played yet.
int tonmera_web_audio_queued();
void tonmera_web_audio_open(int rate);
void tonmera_web_audio_close();
void tonmera_web_audio_installed();

}
