# SPDX-License-Identifier: GPL-2.0-or-later
# The browser page. Emscripten's toolchain; SDL2, adplug (with libbinio) and
# zlib and SQLite built from their Debian sources by cmake/web-deps into the prefix that
# the web preset points pkg-config at. No threads: the program waits through
# Asyncify, and close and exit unwind by exceptions.
pkg_check_modules(ZLIB_WEB REQUIRED IMPORTED_TARGET GLOBAL zlib)
add_library(ZLIB::ZLIB ALIAS PkgConfig::ZLIB_WEB)
add_library(Threads::Threads INTERFACE IMPORTED)

add_compile_options(-fexceptions)
# For size, as the libraries are (web-deps): the download is the page's
# budget. -Os rather than -Oz: as small here (a few hundred bytes), and
# -Oz gives up more of the speed.
add_compile_options(-Os)
add_link_options(-fexceptions)

set(TONMERA_WEB_SOURCE ${CMAKE_SOURCE_DIR}/platform/live/web)
set(TONMERA_WWW ${CMAKE_BINARY_DIR}/www)
set(TONMERA_WEB_PAGE_FILES index.html page.js audio-worklet.js)

# Makes target the page's program: tonmera.js and .wasm, its data files
# preloaded at the paths it opens (the fonts are compiled in), and the page
# around it, in www/.
function(tonmera_web_page target)
  set(preloads
    ${CMAKE_BINARY_DIR}/icons.dat@/icons.dat
    ${CMAKE_BINARY_DIR}/mouse.dat@/mouse.dat)
  # The catalogs, where the page's program looks for them (--lang).
  find_program(MSGFMT msgfmt REQUIRED)
  file(STRINGS ${CMAKE_SOURCE_DIR}/po/LINGUAS languages)
  set(catalogs)
  foreach(lang ${languages})
    set(mo ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/tonmera.mo)
    add_custom_command(OUTPUT ${mo}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES
      COMMAND ${MSGFMT} --check --output-file=${mo} ${CMAKE_SOURCE_DIR}/po/${lang}.po
      DEPENDS ${CMAKE_SOURCE_DIR}/po/${lang}.po)
    list(APPEND catalogs ${mo})
    list(APPEND preloads ${mo}@/locale/${lang}/LC_MESSAGES/tonmera.mo)
  endforeach()
  add_custom_target(web_catalogs DEPENDS ${catalogs})
  set(preload_options)
  foreach(p ${preloads})
    list(APPEND preload_options "SHELL:--preload-file ${p}")
  endforeach()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TONMERA_WWW})
  # Asyncify instruments every function that may be on the stack when the
  # program waits; through indirect calls that would be nearly all of them.
  # SDL, SQLite and zlib never are, nor what web-asyncify-remove.txt names:
  # left out, the page is a third smaller.
  set(remove_libraries)
  # (Their .pc files name the archive as a linker argument.)
  foreach(lib SDL2 SQLITE3 ZLIB_WEB)
    set(files ${${lib}_LDFLAGS})
    list(FILTER files INCLUDE REGEX "\\.a$")
    list(APPEND remove_libraries ${files})
  endforeach()
  set(remove_list ${CMAKE_BINARY_DIR}/asyncify-remove.txt)
  set(remove_patterns ${CMAKE_SOURCE_DIR}/cmake/web-asyncify-remove.txt)
  add_custom_command(OUTPUT ${remove_list}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DLIBRARIES=${remove_libraries}" -DPATTERNS=${remove_patterns}
            -DOUT=${remove_list} -P ${CMAKE_SOURCE_DIR}/cmake/WebAsyncifyList.cmake
    DEPENDS ${remove_libraries} ${remove_patterns} ${CMAKE_SOURCE_DIR}/cmake/WebAsyncifyList.cmake
    COMMENT "The page's Asyncify remove-list" VERBATIM)
  add_custom_target(web_asyncify_remove DEPENDS ${remove_list})
  add_dependencies(${target} web_asyncify_remove)
  set_target_properties(${target} PROPERTIES
    CXX_LINKER_LAUNCHER "${CMAKE_CXX_LINKER_LAUNCHER};${CMAKE_SOURCE_DIR}/cmake/web-link.sh")
  # What the page calls is exported where it is defined (EMSCRIPTEN_KEEPALIVE,
  # platform/live/host/web); what the program calls is library_tonmera.js.
  target_link_options(${target} PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_IMPORTS=tonmera_web_sleep -sASYNCIFY_REMOVE=@${remove_list}
    # Binaryen's passes at the link: small over fast (the program's hot
    # part, the chip, is a library built for size as well).
    -Oz
    -sALLOW_MEMORY_GROWTH -sEXIT_RUNTIME -sENVIRONMENT=web
    -sEXPORTED_RUNTIME_METHODS=ccall,HEAP16,FS,UTF8ToString,stringToUTF8,lengthBytesUTF8,getValue -lidbfs.js
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    "SHELL:--js-library ${TONMERA_WEB_SOURCE}/library_tonmera.js"
    ${preload_options})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${TONMERA_WEB_SOURCE}/library_tonmera.js ${remove_list} ${CMAKE_BINARY_DIR}/icons.dat ${CMAKE_BINARY_DIR}/mouse.dat ${catalogs})
  # The libraries scripts/web.sh built into the prefix: the link does not
  # name them as its inputs, and a library rebuilt with other flags would
  # otherwise not reach the page.
  file(GLOB prefix_libraries ${CMAKE_BINARY_DIR}/deps/prefix/lib/*.a)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${prefix_libraries})
  add_dependencies(${target} data_files web_catalogs)

  set(copied)
  foreach(f ${TONMERA_WEB_PAGE_FILES})
    add_custom_command(OUTPUT ${TONMERA_WWW}/${f}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TONMERA_WEB_SOURCE}/${f} ${TONMERA_WWW}/${f}
      DEPENDS ${TONMERA_WEB_SOURCE}/${f})
    list(APPEND copied ${TONMERA_WWW}/${f})
  endforeach()

  # Offline and installable: the manifest, the desktop's icon at the sizes
  # an installed page asks for, and the service worker stamped with the
  # version of everything above (WebVersion.cmake), rewritten after any of it.
  # It keeps every file in www/: one added there belongs in its DEPENDS too.
  set(TONMERA_WEB_BACKGROUND "#000000")   # the palette's black, the page's own
  set(TONMERA_WEB_THEME "#0000aa")        # the palette's blue, the title bar's
  configure_file(${TONMERA_WEB_SOURCE}/manifest.webmanifest.in ${TONMERA_WWW}/manifest.webmanifest @ONLY)
  set(icons)
  foreach(size 192 512)
    set(icon ${TONMERA_WWW}/icon-${size}.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND mkicon --png ${CMAKE_SOURCE_DIR}/data/icons/01-fork.txt ${icon} ${size}
      DEPENDS mkicon ${CMAKE_SOURCE_DIR}/data/icons/01-fork.txt
      COMMENT "Drawing the page's ${size} px icon")
    list(APPEND icons ${icon})
  endforeach()
  set(worker ${TONMERA_WWW}/sw.js)
  add_custom_command(OUTPUT ${worker}
    COMMAND ${CMAKE_COMMAND} -DWWW=${TONMERA_WWW} -DTEMPLATE=${TONMERA_WEB_SOURCE}/sw.js.in
            -P ${CMAKE_SOURCE_DIR}/cmake/WebVersion.cmake
    DEPENDS ${target} ${copied} ${icons} ${TONMERA_WWW}/manifest.webmanifest
            ${TONMERA_WEB_SOURCE}/sw.js.in ${CMAKE_SOURCE_DIR}/cmake/WebVersion.cmake
    COMMENT "Stamping the service worker with the page's version")
  add_custom_target(web_page ALL DEPENDS ${copied} ${icons} ${worker})

  # The data-file and font builders run under node at build time, on the real files.
  target_link_options(mkdata PRIVATE -sNODERAWFS -sENVIRONMENT=node)
  target_link_options(mkfont PRIVATE -sNODERAWFS -sENVIRONMENT=node)
  target_link_options(mkicon PRIVATE -sNODERAWFS -sENVIRONMENT=node)
endfunction()
