#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds Tonmera as a static web page in build-web/www/ (index.html and its
# assets), from Debian packages only: Debian's Emscripten, and the Debian
# source packages of SDL2, adplug, libbinio and zlib at the versions installed
# on this machine, fetched through a private apt state whose deb-src entries
# mirror the machine's own apt sources. The libraries are built once (a stamp
# per library); later runs rebuild only the program.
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
          libsdl2-dev libadplug-dev libbinio-dev zlib1g-dev)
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

# Debian's emcc finds acorn and its other node modules here.
export NODE_PATH=/usr/share/nodejs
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

# compile OUTPUT.a FLAGS... -- SOURCES...: compiles in parallel and archives.
compile() {
  local lib=$1; shift
  local flags=()
  while [[ $1 != -- ]]; do flags+=("$1"); shift; done
  shift
  local objdir=$lib.objs
  rm -rf "$objdir" && mkdir -p "$objdir"
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
    'f=$1; shift; o="$0/$(echo "$f" | tr / _).o"; case "$f" in *.c) c=emcc;; *) c=em++;; esac; $c "$@" -c "$f" -o "$o" 2>"$o.log" || head -20 "$o.log" >&2' \
    "$objdir" {} "${flags[@]}" >/dev/null
  # Every source must have made its object.
  local n
  n=$(find "$objdir" -name '*.o' | wc -l)
  [[ $n -eq $# ]] || { echo "web.sh: $((${#} - n)) sources of $(basename "$lib") did not compile" >&2; exit 1; }
  rm -f "$lib"
  emar rcs "$lib" "$objdir"/*.o
  rm -rf "$objdir"
}

opt=(-O2)

# done_stamp NAME VERSION: true when the library was built from that version.
stamp() { echo "$deps/stamp-$1-$(dpkg-query -W -f='${source:Version}' "$2" | tr : _)"; }

# Writes $prefix/lib/pkgconfig/FILE.pc:
#   write_pc FILE NAME DESCRIPTION VERSION REQUIRES "INCLUDE_DIR..." LIBRARY
# with the include folders and the library relative to the prefix.
write_pc() {
  local cflags="" dir
  for dir in $6; do cflags+="${cflags:+ }-I\${prefix}/$dir"; done
  {
    echo "prefix=$prefix"
    echo "Name: $2"
    echo "Description: $3 (Debian source, Emscripten)"
    echo "Version: $4"
    if [[ -n $5 ]]; then echo "Requires: $5"; fi
    echo "Cflags: $cflags"
    echo "Libs: \${prefix}/lib/$7"
  } >"$prefix/lib/pkgconfig/$1.pc"
}

# ---- zlib -----------------------------------------------------------------------
s=$(stamp zlib zlib1g-dev)
if [[ ! -f $s ]]; then
  src=$(fetch zlib zlib1g-dev)
  echo "== zlib for Emscripten"
  files=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    files+=("$src/$f.c")
  done
  compile "$prefix/lib/libz.a" "${opt[@]}" -DHAVE_UNISTD_H -DHAVE_STDARG_H -- "${files[@]}"
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
  ver=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$src/zlib.h")
  write_pc zlib "zlib" "zlib compression library" "$ver" "" "include" libz.a
  touch "$s"
fi

# ---- libbinio (adplug's file layer) -------------------------------------------------
s=$(stamp libbinio libbinio-dev)
if [[ ! -f $s ]]; then
  src=$(fetch libbinio libbinio-dev)
  echo "== libbinio for Emscripten"
  mkdir -p "$prefix/include/libbinio"
  # What its configure settles on by default: strings and iostreams on, an
  # ISO C++ library, math, and the widest integer and float types.
  sed -e 's/@ENABLE_STRING@/1/; s/@ENABLE_IOSTREAM@/1/; s/@ISO_STDLIB@/1/; s/@WITH_MATH@/1/' \
      -e 's/@TYPE_INT@/long long/; s/@TYPE_FLOAT@/long double/' \
      "$src/src/binio.h.in" >"$prefix/include/libbinio/binio.h"
  cp "$src/src/binfile.h" "$src/src/binwrap.h" "$src/src/binstr.h" "$prefix/include/libbinio/"
  compile "$prefix/lib/libbinio.a" "${opt[@]}" -I"$prefix/include/libbinio" -- \
    "$src/src/binio.cpp" "$src/src/binfile.cpp" "$src/src/binwrap.cpp" "$src/src/binstr.cpp"
  write_pc libbinio "libbinio" "Binary I/O stream class library" "$(basename "$src" | sed 's/^libbinio-//; s/+dfsg//')" "" "include/libbinio" libbinio.a
  touch "$s"
fi

# ---- adplug ------------------------------------------------------------------------
s=$(stamp adplug libadplug-dev)
if [[ ! -f $s ]]; then
  src=$(fetch adplug libadplug-dev)
  echo "== adplug for Emscripten"
  ver=$(basename "$src" | sed 's/^adplug-//; s/+dfsg//')
  gen=$deps/adplug-gen
  mkdir -p "$gen" "$prefix/include/adplug"
  sed "s/@VERSION@/$ver/" "$src/src/version.h.in" >"$gen/version.h"
  mapfile -t files < <(find "$src/src" -maxdepth 1 \( -name '*.cpp' -o -name '*.c' \) ! -name debug.c | sort)
  compile "$prefix/lib/libadplug.a" "${opt[@]}" -I"$gen" -I"$src/src" -I"$prefix/include/libbinio" \
    -Dstricmp=strcasecmp -include strings.h -Wno-deprecated-register -Wno-register -- "$src/src/debug.c" "${files[@]}"
  # The headers its make install puts in include/adplug.
  sed -n '/^pkginclude_HEADERS/,/^$/p' "$src/Makefile.am" | grep -o 'src/[^ \\]*\.h' |
    while read -r h; do cp "$src/$h" "$prefix/include/adplug/"; done
  write_pc adplug "AdPlug" "AdLib sound player library" "$ver" "libbinio" "include include/adplug" libadplug.a
  touch "$s"
fi

# ---- SDL2 --------------------------------------------------------------------------
# Built from the fixed file list its Emscripten configuration header implies
# (no threads): SDL's own CMake configure takes minutes under emcc.
s=$(stamp sdl2 libsdl2-dev)
if [[ ! -f $s ]]; then
  src=$(fetch libsdl2 libsdl2-dev)
  echo "== SDL2 for Emscripten"
  dirs=(. atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file
        filesystem/emscripten haptic haptic/dummy hidapi joystick joystick/emscripten libm
        loadso/dlopen locale locale/emscripten misc misc/emscripten power power/emscripten
        render render/software render/opengles2 sensor sensor/dummy stdlib thread thread/generic
        timer timer/unix video video/emscripten video/yuv2rgb)
  files=()
  for d in "${dirs[@]}"; do
    for f in "$src/src/$d"/*.c; do files+=("$f"); done
  done
  compile "$prefix/lib/libSDL2.a" "${opt[@]}" -I"$src/include" -I"$src/src" \
    -I"$src/src/video/khronos" -Wno-unused-command-line-argument -- "${files[@]}"
  mkdir -p "$prefix/include/SDL2"
  cp "$src/include/"*.h "$prefix/include/SDL2/"
  ver=$(basename "$src" | sed 's/^libsdl2-//; s/+dfsg//')
  write_pc sdl2 "sdl2" "Simple DirectMedia Layer" "$ver" "" "include/SDL2" libSDL2.a
  touch "$s"
fi

# ---- the program -----------------------------------------------------------------------
echo "== Tonmera for the browser"
cmake --preset web ${TONMERA_WERROR:+-DTONMERA_WERROR=$TONMERA_WERROR} >/dev/null
cmake --build --preset web -j"$jobs"

www=$out/www
echo "== the page is in ${www#"$root"/}/ ($(du -sh "$www" | cut -f1); gzip: $(
  cat "$www"/* | gzip -9 | wc -c | awk '{printf "%d KB", $1/1024}'))"

if ((serve)); then
  port=${PORT:-8037}
  echo "Serving ${www#"$root"/}/ on 127.0.0.1 (Ctrl+C ends):"
  exec node "$root/platform/live/web/serve.js" "$www" "$port"
fi
