#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what is missing to build and run Tonmera, builds the program alone
# (no tests; the tools stay configured, so that a package made from this
# build folder later still holds them) and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONMERA_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target tonmera
cd build && exec ./tonmera "$@"
