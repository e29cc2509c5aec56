#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what is missing, builds Tonmera and runs its tests in stages:
#   build    the Release build with GCC and its test suite;
#   names    the naming rule of .clang-tidy, checked by clang-tidy
#            (scripts/check-names.sh) over the build's sources;
#   package  the desktop entry, the AppStream metadata, the manual pages and
#            the Debian package, checked with Debian's tools;
#   asan     the same suite built with clang under AddressSanitizer and
#            UndefinedBehaviorSanitizer, with leak checking;
#   fuzz     a short run of every fuzz target;
#   web      the browser page (scripts/web.sh) driven in headless chromium;
#   sound    the program through real PipeWire and PulseAudio servers it
#            starts headless (scripts/sound-servers.sh), and their benchmark.
# With no argument every stage runs, in this order; with stage names only
# those, in the order given (scripts/test.sh asan fuzz). A stage is one
# function stage_NAME below; defining it is all that adding one takes.
# Warnings are errors in every build here.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export TONMERA_WERROR=ON

# The normal build, as a user makes it (Release), with its tests and tools.
normal_build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTONMERA_BUILD_TESTS=ON -DTONMERA_BUILD_TOOLS=ON \
    -DTONMERA_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  cmake --build build -j"$jobs"
}

stage_build() {
  echo "== build and test (GCC, Release)"
  normal_build
  ctest --test-dir build --output-on-failure -j"$jobs" -LE soundserver
}

stage_names() {
  echo "== names (clang-tidy)"
  normal_build >/dev/null
  scripts/check-names.sh build
}

stage_package() {
  echo "== desktop entry, metadata, manual pages, package"
  normal_build >/dev/null
  desktop-file-validate build/desktop/*.desktop
  appstreamcli validate --no-net build/desktop/*.metainfo.xml
  local page warnings
  for page in build/desktop/tonmera.6 desktop/*.1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    if [[ -n $warnings ]]; then echo "$page:"; echo "$warnings"; return 1; fi
  done
  rm -f build/tonmera_*.deb
  (cd build && cpack -G DEB >/dev/null)
  lintian --fail-on error,warning build/tonmera_*.deb
}

# clang builds every test here, GCC in the build stage: both compilers see
# the whole tree.
stage_asan() {
  echo "== build and test with clang under ASan and UBSan"
  CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTONMERA_SANITIZE=ON \
    -DTONMERA_WERROR=ON >/dev/null
  cmake --build build-asan -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE soundserver
}

stage_fuzz() {
  echo "== fuzz targets, briefly"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONMERA_FUZZ=ON \
    -DTONMERA_BUILD_TESTS=OFF -DTONMERA_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  cmake --build build-fuzz -j"$jobs" --target fuzz_all
  scripts/check-names.sh build-fuzz fuzz   # the fuzz targets' names, which no other build compiles
  scripts/fuzz.sh build-fuzz "${FUZZ_SECONDS:-10}"
}

stage_web() {
  echo "== the browser page in headless chromium"
  normal_build >/dev/null   # its screenshot tool draws the desktop's picture beside the page's
  scripts/web.sh
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  WWW=$PWD/build-web/www BUILD=$PWD/build node --test tests/web/*_test.mjs
}

stage_sound() {
  normal_build >/dev/null
  scripts/sound-servers.sh build
}

# Every stage, in the order its function stands in this file.
mapfile -t all < <(sed -n 's/^stage_\([a-z0-9_]*\)() {$/\1/p' "${BASH_SOURCE[0]}")
# Stages run only when named (none today): one that is not yet steady
# everywhere a user runs the test command waits here.
only_when_named=()
stages=("$@")
if ((${#stages[@]} == 0)); then
  for s in "${all[@]}"; do
    [[ " ${only_when_named[*]} " == *" $s "* ]] || stages+=("$s")
  done
fi
for s in "${stages[@]}"; do
  if ! declare -F "stage_$s" >/dev/null; then
    echo "scripts/test.sh: no stage '$s'; the stages: ${all[*]}" >&2
    exit 2
  fi
done
scripts/setup.sh --test
times=()
for s in "${stages[@]}"; do
  start=$SECONDS
  "stage_$s"
  times+=("$s $((SECONDS - start))s")
done
echo "== passed: ${times[*]}"
