# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the page's Asyncify remove-list: every function the libraries
# define (read with NM), then the patterns of PATTERNS without comments.
# The file is rewritten only when it changes, so that the program is not
# linked again for nothing.
#
#   cmake -DNM=... -DLIBRARIES=a.a;b.a -DPATTERNS=file -DOUT=file -P WebAsyncifyList.cmake
set(names "")
foreach(lib ${LIBRARIES})
  execute_process(COMMAND ${NM} --defined-only --no-sort ${lib}
                  OUTPUT_VARIABLE listed ERROR_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${lib}")
  endif()
  # Code symbols only: "ADDRESS T name", t for the file-local ones.
  string(REGEX MATCHALL "[0-9a-f]+ [tTwW] [^\n]+" lines "${listed}")
  foreach(line ${lines})
    string(REGEX REPLACE "^[0-9a-f]+ [tTwW] " "" name "${line}")
    list(APPEND names "${name}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
file(STRINGS ${PATTERNS} patterns REGEX "^[^#]")
list(APPEND names ${patterns})
list(JOIN names "\n" text)
file(CONFIGURE OUTPUT ${OUT} CONTENT "${text}\n" @ONLY)
