# SPDX-License-Identifier: GPL-2.0-or-later
# cmake -DMSGFMT=... -DMSGGREP=... -DPOCHECK=... -DPO=... -DWORK=... -P font_check.cmake
# The catalog compiles, and the build's check (the program's messages, then
# pocheck) refuses it naming the message and the character the fonts lack,
# and nothing of the desktop metadata.
execute_process(COMMAND ${MSGFMT} --check -o ${WORK}/undrawable.all.mo ${PO} RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "msgfmt failed on ${PO}")
endif()
execute_process(COMMAND ${MSGGREP} --location=*/*.cpp --location=*/*/*.cpp --location=*/*/*/*.cpp -o ${WORK}/undrawable.program.po ${PO} RESULT_VARIABLE made)
execute_process(COMMAND ${MSGFMT} -o ${WORK}/undrawable.mo ${WORK}/undrawable.program.po RESULT_VARIABLE made2)
if(NOT made EQUAL 0 OR NOT made2 EQUAL 0)
  message(FATAL_ERROR "msggrep or msgfmt failed on ${PO}")
endif()
execute_process(COMMAND ${POCHECK} ${WORK}/undrawable.mo RESULT_VARIABLE result ERROR_VARIABLE said)
if(result EQUAL 0)
  message(FATAL_ERROR "pocheck accepted a catalog with an undrawable character")
endif()
if(NOT said MATCHES "the translation of \"Проверка\", \"Vérifier\", has U\\+00E9")
  message(FATAL_ERROR "pocheck did not name the message and the character: ${said}")
endif()
if(said MATCHES "Sortie" OR said MATCHES "écran")
  message(FATAL_ERROR "pocheck named a translation it should not: ${said}")
endif()
