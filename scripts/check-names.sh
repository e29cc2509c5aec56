#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks the names of the sources against the rule in .clang-tidy (and
# platform/.clang-tidy): clang-tidy's readability-identifier-naming over every
# file of the tree in BUILD's compile database (configured with
# CMAKE_EXPORT_COMPILE_COMMANDS=ON). Prints each name that breaks the rule;
# exit status 1 when there is one, 2 when a file cannot be read.
#   scripts/check-names.sh [BUILD [FOLDER...]]   (default: build, every folder)
# With FOLDERs, only the sources and headers in them (a second build that
# compiles a few folders no other does need not check the rest again).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
root=$PWD
folders="app|bench|fm|fuzz|history|learn|mouse|platform|programs|tests|tools|widgets"
if (($#)); then folders=$(IFS='|'; echo "${*%/}"); fi
if [[ ! -f $build/compile_commands.json ]]; then
  echo "check-names: no $build/compile_commands.json (configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2
  exit 2
fi
tidy=$(command -v clang-tidy || command -v clang-tidy-14 || true)
if [[ -z $tidy ]]; then echo "check-names: clang-tidy is not installed" >&2; exit 2; fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# The tree's own sources only, not what the build generates.
python3 - "$build" "$root" "$folders" <<'EOF' |
import json, re, sys
build, root, folders = sys.argv[1], sys.argv[2] + "/", sys.argv[3]
files = {e["file"] for e in json.load(open(build + "/compile_commands.json"))}
for f in sorted(files):
    if f.startswith(root) and re.match("(" + folders + ")/", f[len(root):]):
        print(f)
EOF
  xargs -P "$(nproc)" -n 8 "$tidy" -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option \
    --header-filter="^$root/($folders)/" \
    >"$out" 2>/dev/null || true
names=$(grep -E 'readability-identifier-naming' "$out" | sed "s|^$root/||" | sort -u || true)
broken=$(grep -E ' error: ' "$out" | grep -v 'readability-identifier-naming' | sort -u || true)
if [[ -n $broken ]]; then
  echo "check-names: clang-tidy could not read every file:" >&2
  echo "$broken" >&2
  exit 2
fi
if [[ -n $names ]]; then
  echo "$names"
  echo "check-names: $(wc -l <<<"$names") names break the rule of .clang-tidy (README, Names)" >&2
  exit 1
fi
echo "check-names: every name follows the rule"
