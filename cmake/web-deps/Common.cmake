# SPDX-License-Identifier: GPL-2.0-or-later
# What every library of the page shares: the optimisation, and its
# pkg-config file in the prefix, naming the library and its headers there.
string(REPLACE " " ";" opt "${TONMERA_WEB_OPT}")
add_compile_options(${opt})

# Writes lib/pkgconfig/FILE.pc: tonmera_web_pc(FILE NAME DESCRIPTION VERSION
# REQUIRES LIBRARY INCLUDE_DIR...), the folders relative to the prefix.
function(tonmera_web_pc file name description version requires library)
  set(cflags "")
  foreach(dir ${ARGN})
    string(APPEND cflags " -I\${prefix}/${dir}")
  endforeach()
  string(STRIP "${cflags}" cflags)
  set(text "prefix=${CMAKE_INSTALL_PREFIX}\nName: ${name}\nDescription: ${description} (Debian source, Emscripten)\nVersion: ${version}\n")
  if(requires)
    string(APPEND text "Requires: ${requires}\n")
  endif()
  string(APPEND text "Cflags: ${cflags}\nLibs: \${prefix}/lib/${library}\n")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${file}.pc "${text}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${file}.pc DESTINATION lib/pkgconfig)
endfunction()

# The upstream version from the tree's folder name (adplug-2.3.3+dfsg: 2.3.3).
function(tonmera_web_version out prefix)
  get_filename_component(real ${UPSTREAM} REALPATH)
  get_filename_component(base ${real} NAME)
  string(REGEX REPLACE "^${prefix}-" "" v "${base}")
  string(REGEX REPLACE "\\+dfsg.*$" "" v "${v}")
  set(${out} ${v} PARENT_SCOPE)
endfunction()
