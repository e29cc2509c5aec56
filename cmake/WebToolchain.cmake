# SPDX-License-Identifier: GPL-2.0-or-later
# Debian's Emscripten, for the page and for the libraries it is built
# against (web-deps/). Debian's emcc finds acorn and its other node modules
# in /usr/share/nodejs, which its link's JavaScript passes need: NODE_PATH is
# set here and nowhere else, for the configure's own checks and for every
# link of the build.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(TONMERA_NODE_PATH /usr/share/nodejs)
set(ENV{NODE_PATH} ${TONMERA_NODE_PATH})
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${TONMERA_NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${TONMERA_NODE_PATH})
