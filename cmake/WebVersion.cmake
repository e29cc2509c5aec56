# SPDX-License-Identifier: GPL-2.0-or-later
# Stamps the page's service worker with its build: every file of the page
# folder WWW but the worker itself, each with its SHA-256, and the version,
# the hash of that list and of the worker's template, so that any changed
# file changes the version (and with it the worker's bytes, which is what
# makes the browser install it).
#   cmake -DWWW=DIR -DTEMPLATE=sw.js.in -P WebVersion.cmake
if(NOT IS_DIRECTORY "${WWW}" OR NOT EXISTS "${TEMPLATE}")
  message(FATAL_ERROR "WebVersion.cmake: WWW (a folder) and TEMPLATE (the worker's template) are needed")
endif()
file(GLOB names RELATIVE "${WWW}" LIST_DIRECTORIES false "${WWW}/*")
list(SORT names)
set(listing "")
set(files "")
foreach(name ${names})
  if(name STREQUAL "sw.js" OR name MATCHES "^\\." OR name MATCHES "\\.part$")
    continue()
  endif()
  if(NOT name MATCHES "^[A-Za-z0-9._-]+$")
    message(FATAL_ERROR "WebVersion.cmake: ${WWW}/${name}: a name the worker cannot list")
  endif()
  file(SHA256 "${WWW}/${name}" hash)
  string(APPEND listing "${name} ${hash}\n")
  string(APPEND files "  ['${name}', '${hash}'],\n")
endforeach()
file(SHA256 "${TEMPLATE}" template_hash)
string(SHA256 version "${listing}${template_hash}\n")
string(SUBSTRING "${version}" 0 16 TONMERA_WEB_VERSION)
set(TONMERA_WEB_FILES "${files}")
# Rewritten only when it changes.
configure_file("${TEMPLATE}" "${WWW}/sw.js" @ONLY)
# Newer than what it was made from, so that the build does not run this again.
file(TOUCH_NOCREATE "${WWW}/sw.js")
