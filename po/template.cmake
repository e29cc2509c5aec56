# SPDX-License-Identifier: GPL-2.0-or-later
# cmake -DXGETTEXT=... -DMETAINFO_ITS=... -DSOURCE_DIR=... -DVERSION=... -DCONTACT=...
#       -DOUTPUT=FILE [-DCOMPARE=FILE] -P template.cmake
# Makes the message template from the sources listed in po/POTFILES.in, the
# desktop entry and the AppStream metadata. Without COMPARE it becomes OUTPUT
# when it differs from OUTPUT in more than its creation date (so that an
# unchanged template is left alone). With COMPARE it is written to OUTPUT
# and the step fails when it differs from COMPARE in more than the date: the
# template in the source tree is stale.
file(STRINGS ${SOURCE_DIR}/po/POTFILES.in lines)
set(sources)
foreach(line ${lines})
  if(NOT line MATCHES "^#" AND NOT line STREQUAL "")
    list(APPEND sources ${line})
  endif()
endforeach()
set(made ${OUTPUT}.new)
file(REMOVE ${made})
set(common --from-code=UTF-8 --add-location=file --sort-by-file --package-name=tonmera --package-version=${VERSION}
           --msgid-bugs-address=${CONTACT} "--copyright-holder=the Tonmera authors" -D ${SOURCE_DIR} -o ${made})
execute_process(
  COMMAND ${XGETTEXT} ${common} --language=C++ --add-comments=TRANSLATORS:
          --keyword= --keyword=tr --keyword=tr_utf8 --keyword=trc:1c,2 --keyword=trc_utf8:1c,2
          --keyword=N_ --keyword=NC_:1c,2 ${sources}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()
# The menu entry and the AppStream metadata, joined to the same template.
execute_process(
  COMMAND ${XGETTEXT} ${common} --join-existing --language=Desktop desktop/org.tonmera.Tonmera.desktop.in
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the desktop entry")
endif()
execute_process(
  COMMAND ${XGETTEXT} ${common} --join-existing --its=${METAINFO_ITS} desktop/org.tonmera.Tonmera.metainfo.xml.in
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the AppStream metadata")
endif()

function(undated file out)
  set(text "")
  if(EXISTS ${file})
    file(READ ${file} text)
    string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" text "${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

undated(${made} new)
if(DEFINED COMPARE)
  file(RENAME ${made} ${OUTPUT})
  undated(${COMPARE} kept)
  if(NOT new STREQUAL kept)
    message(FATAL_ERROR "po/tonmera.pot is not what the sources give: rebuild it with "
                        "'cmake --build BUILD --target pot', then update the catalogs "
                        "('cmake --build BUILD --target update-po') and translate what is new")
  endif()
else()
  undated(${OUTPUT} kept)
  if(new STREQUAL kept)
    file(REMOVE ${made})
  else()
    file(RENAME ${made} ${OUTPUT})
  endif()
endif()
