#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds Tonmera as a static web page in build-web/www/ (index.html and its
# assets), from Debian packages only: Debian's Emscripten, and the Debian
# source packages of SDL2, adplug, libbinio, zlib and SQLite at the versions installed
# on this machine, fetched through a private apt state whose deb-src entries
# mirror the machine's own apt sources. The libraries are built by
# cmake/web-deps, which rebuilds what a change of their flags or files
# touches; later runs otherwise rebuild only the program.
#
#   scripts/web.sh            install what is missing, build the page
#   scripts/web.sh --serve    the same, then serve it on 127.0.0.1 (PORT, default 8037)
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
root=$PWD
serve=0
for a in "$@"; do
  case $a in
    --serve) serve=1 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown argument \"$a\"" >&2; exit 2 ;;
  esac
done

out=$root/build-web
deps=$out/deps
prefix=$deps/prefix
jobs=$(nproc)
((jobs > 8)) && jobs=8

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"

# ---- what the build needs from Debian ---------------------------------------
packages=(emscripten dpkg-dev cmake pkg-config chromium console-data
          libsdl2-dev libadplug-dev libbinio-dev zlib1g-dev libsqlite3-dev tcl)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Emscripten's cache is read-only in Debian; nothing of it is rebuilt.
export EM_FROZEN_CACHE=1

mkdir -p "$deps/src" "$prefix/include" "$prefix/lib/pkgconfig"

# ---- Debian sources ------------------------------------------------------------
# A private apt state with the machine's sources turned into deb-src entries.
apt_state=$deps/apt
apt_opts=(-o Dir::State="$apt_state/state" -o Dir::Cache="$apt_state/cache"
          -o Dir::Etc::SourceList="$apt_state/sources.list"
          -o Dir::Etc::SourceParts="$apt_state/sources.list.d"
          -o Debug::NoLocking=1)
# As root apt would fetch as _apt, which may not reach the build folder.
[[ $(id -u) -ne 0 ]] || apt_opts+=(-o APT::Sandbox::User=root)
# Once per run of this script (fetch runs in subshells: a file marks it).
prepare_apt() {
  [[ -f $apt_state/updated.$$ ]] && return
  mkdir -p "$apt_state/state/lists/partial" "$apt_state/cache/archives/partial" "$apt_state/sources.list.d"
  : >"$apt_state/sources.list"
  if [[ -f /etc/apt/sources.list ]]; then
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' /etc/apt/sources.list >"$apt_state/sources.list"
  fi
  rm -f "$apt_state/sources.list.d/"*
  local f
  for f in /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >"$apt_state/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_state/sources.list.d/$(basename "$f")"
  done
  echo "== apt: source lists (private state in $apt_state)" >&2
  apt-get "${apt_opts[@]}" -qq update >&2
  rm -f "$apt_state"/updated.*
  touch "$apt_state/updated.$$"
}

# fetch SOURCE-PACKAGE BINARY-PACKAGE: unpacks the Debian source of the version
# of BINARY-PACKAGE installed here; prints the unpacked folder.
fetch() {
  local srcpkg=$1 binpkg=$2 version dir
  version=$(dpkg-query -W -f='${source:Version}' "$binpkg")
  local upstream=${version#*:}
  upstream=${upstream%-*}
  dir=$deps/src/$srcpkg-$upstream
  if [[ ! -f $dir/.unpacked-$version ]]; then
    prepare_apt
    local work=$deps/src/$srcpkg.download
    rm -rf "$work" && mkdir -p "$work"
    echo "== apt-get source $srcpkg=$version" >&2
    if ! (cd "$work" && apt-get "${apt_opts[@]}" -qq source --download-only "$srcpkg=$version" \
            >"$work.log" 2>&1); then
      # A security update's source can lag behind its binary on the mirror:
      # take the archive's source of the same upstream version.
      local alt
      alt=$(apt-cache "${apt_opts[@]}" showsrc "$srcpkg" |
            awk -v skip="$version" -v up="$upstream" '/^Version: / {
              v = $2; u = v; sub(/^[0-9]+:/, "", u); sub(/-[^-]*$/, "", u)
              if (v != skip && u == up) print v }' | sort -uV | tail -1)
      [[ -n $alt ]] || { echo "web.sh: no Debian source of $srcpkg $upstream" >&2; exit 1; }
      echo "   $srcpkg=$version could not be fetched ($(grep -m1 '^E:' "$work.log" | cut -c1-120));" \
           "using $srcpkg=$alt" >&2
      rm -rf "$work" && mkdir -p "$work"
      (cd "$work" && apt-get "${apt_opts[@]}" -qq source --download-only "$srcpkg=$alt" >&2)
    fi
    rm -rf "$dir"
    # apt has checked the files against the archive's signed index; the
    # uploader's own signature needs keys this machine may not have.
    (cd "$work" && dpkg-source -q -x ./*.dsc "$dir" 2>&1 | grep -v '^gpgv:' >&2 || true)
    [[ -d $dir ]] || { echo "web.sh: could not unpack $srcpkg" >&2; exit 1; }
    touch "$dir/.unpacked-$version"
  fi
  echo "$dir"
}

# ---- the libraries ----------------------------------------------------------------
# Built by a small CMake project over the unpacked trees (cmake/web-deps),
# which keeps their file lists and flags: a change to either rebuilds the
# library, and a build with nothing changed does nothing.
trees=$deps/trees
mkdir -p "$trees"
src=$(fetch zlib zlib1g-dev) && ln -sfn "$src" "$trees/zlib"
src=$(fetch libbinio libbinio-dev) && ln -sfn "$src" "$trees/libbinio"
src=$(fetch adplug libadplug-dev) && ln -sfn "$src" "$trees/adplug"
src=$(fetch libsdl2 libsdl2-dev) && ln -sfn "$src" "$trees/sdl2"
src=$(fetch sqlite3 libsqlite3-dev) && ln -sfn "$src" "$trees/sqlite3"
echo "== the page's libraries (cmake/web-deps)"
cmake -S cmake/web-deps -B "$deps/build" -DTONMERA_WEB_SOURCES="$trees" -DTONMERA_WEB_PREFIX="$prefix" >/dev/null
cmake --build "$deps/build" -j"$jobs"

# ---- the program -----------------------------------------------------------------------
echo "== Tonmera for the browser"
cmake --preset web ${TONMERA_WERROR:+-DTONMERA_WERROR=$TONMERA_WERROR} >/dev/null
cmake --build --preset web -j"$jobs"

www=$out/www
# Each file gzipped on its own, as a server sends it (web_bench counts so too).
gzipped=0
while IFS= read -r -d '' f; do
  gzipped=$((gzipped + $(gzip -9c "$f" | wc -c)))
done < <(find "$www" -type f -print0)
echo "== the page is in ${www#"$root"/}/ ($(du -sh "$www" | cut -f1); gzip: $((gzipped / 1024)) KB, budget 700 KB)"

if ((serve)); then
  port=${PORT:-8037}
  echo "Serving ${www#"$root"/}/ on 127.0.0.1 (Ctrl+C ends):"
  exec node "$root/platform/live/web/serve.js" "$www" "$port"
fi
