#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what is missing, builds Tonmera and runs the whole test suite:
# the normal build; the desktop entry, the AppStream metadata, the manual
# pages and the Debian package checked with Debian's tools; the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer with leak checking;
# a short run of every fuzz target; the browser page (scripts/web.sh)
# driven in headless chromium; and the sound through real PipeWire and
# PulseAudio servers (scripts/sound-servers.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
jobs=$(nproc)

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONMERA_BUILD_TESTS=ON -DTONMERA_BUILD_TOOLS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" -LE soundserver

echo "== desktop entry, metadata, manual pages, package"
desktop-file-validate desktop/*.desktop
appstreamcli validate --no-net build/desktop/*.metainfo.xml
for page in build/desktop/tonmera.6 desktop/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  if [[ -n $warnings ]]; then echo "$page:"; echo "$warnings"; exit 1; fi
done
rm -f build/tonmera_*.deb
(cd build && cpack -G DEB >/dev/null)
lintian --fail-on error,warning build/tonmera_*.deb

echo "== build and test under ASan and UBSan"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTONMERA_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE xvfb

echo "== fuzz targets, briefly"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONMERA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_all
scripts/fuzz.sh build-fuzz "${FUZZ_SECONDS:-10}"

echo "== the browser page in headless chromium"
scripts/web.sh
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
WWW=$PWD/build-web/www BUILD=$PWD/build node --test tests/web/browser_test.mjs
scripts/sound-servers.sh build
echo "== all tests passed"
