#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs the page's link as given, without binaryen's line for each name of
# the Asyncify remove-list that the link has dropped (the list names every
# function of the libraries, most of which the program never calls).
set -o pipefail
exec 3>&1
"$@" 2>&1 1>&3 3>&- | { grep -v 'Asyncify removelist contained a non-existing function name' >&2 || true; }
