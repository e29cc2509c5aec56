#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what Tonmera needs on Debian 12: with no argument what building and
# running it needs, with --test also the test, fuzzing and packaging tools.
set -euo pipefail
packages=(
  build-essential cmake pkg-config file
  libsdl2-dev libadplug-dev zlib1g-dev console-data
  libsqlite3-dev libcairo2-dev libfontconfig-dev gettext
)
if [[ ${1:-} == --test ]]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-tidy
    xvfb xauth xdotool x11-utils imagemagick sox
    desktop-file-utils appstream man-db lintian fakeroot sqlite3 tcl
    pipewire pipewire-bin wireplumber pipewire-pulse pulseaudio pulseaudio-utils dbus-daemon
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
