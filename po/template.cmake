# SPDX-License-Identifier: GPL-2.0-or-later
# cmake -DXGETTEXT=... -DMETAINFO_ITS=... -DSOURCE_DIR=... -DOUTPUT=... [-DCOMPARE=FILE] -P template.cmake
# Makes the message template from the sources listed in po/POTFILES.in into
# OUTPUT; with COMPARE, fails when it differs from that file in anything but
# its creation date (the template in the source tree is stale).
file(STRINGS ${SOURCE_DIR}/po/POTFILES.in lines)
set(sources)
foreach(line ${lines})
  if(NOT line MATCHES "^#" AND NOT line STREQUAL "")
    list(APPEND sources ${line})
  endif()
endforeach()
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --add-location=file --sort-by-file
          --add-comments=TRANSLATORS:
          --keyword= --keyword=tr --keyword=tr_utf8 --keyword=trc:1c,2 --keyword=trc_utf8:1c,2
          --keyword=N_ --keyword=NC_:1c,2
          --package-name=tonmera --package-version=${VERSION} --msgid-bugs-address=${CONTACT}
          --copyright-holder=the\ Tonmera\ authors
          -D ${SOURCE_DIR} -o ${OUTPUT} ${sources}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()
# The menu entry and the AppStream metadata, joined to the same template.
execute_process(
  COMMAND ${XGETTEXT} --join-existing --add-location=file --sort-by-file --language=Desktop
          -D ${SOURCE_DIR} -o ${OUTPUT} desktop/org.tonmera.Tonmera.desktop.in
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the desktop entry")
endif()
execute_process(
  COMMAND ${XGETTEXT} --join-existing --add-location=file --sort-by-file --its=${METAINFO_ITS}
          -D ${SOURCE_DIR} -o ${OUTPUT} desktop/org.tonmera.Tonmera.metainfo.xml.in
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the AppStream metadata")
endif()
if(DEFINED COMPARE)
  file(READ ${OUTPUT} made)
  file(READ ${COMPARE} kept)
  string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" made "${made}")
  string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" kept "${kept}")
  if(NOT made STREQUAL kept)
    message(FATAL_ERROR "po/tonmera.pot is not what the sources give: rebuild it with "
                        "'cmake --build BUILD --target pot', then update the catalogs (po/README)")
  endif()
endif()
