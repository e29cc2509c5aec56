# SPDX-License-Identifier: GPL-2.0-or-later
# cmake -DMSGFMT=... -DPOCHECK=... -DPO=... -DWORK=... -P font_check.cmake
# The catalog compiles, and pocheck refuses it naming the message and the
# character the fonts lack.
execute_process(COMMAND ${MSGFMT} --check -o ${WORK}/undrawable.mo ${PO} RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "msgfmt failed on ${PO}")
endif()
execute_process(COMMAND ${POCHECK} ${WORK}/undrawable.mo RESULT_VARIABLE result ERROR_VARIABLE said)
if(result EQUAL 0)
  message(FATAL_ERROR "pocheck accepted a catalog with an undrawable character")
endif()
if(NOT said MATCHES "the translation of \"Проверка\", \"Vérifier\", has U\\+00E9")
  message(FATAL_ERROR "pocheck did not name the message and the character: ${said}")
endif()
if(said MATCHES "Sortie")
  message(FATAL_ERROR "pocheck named a drawable translation: ${said}")
endif()
