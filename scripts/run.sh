#!/usr/bin/env bash
# Installs what is missing to build and run Tonmera, builds the program alone
# (no tests, no tools) and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONMERA_BUILD_TESTS=OFF -DTONMERA_BUILD_TOOLS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target tonmera
cd build && exec ./tonmera "$@"
