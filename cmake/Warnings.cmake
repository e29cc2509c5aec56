# SPDX-License-Identifier: GPL-2.0-or-later
# Warnings for the project's own code (not for third-party headers). They are
# errors only with TONMERA_WERROR, as the test command builds: a user's or a
# distribution's compiler may warn anew, and that must not stop their build.
option(TONMERA_WERROR "Treat warnings in the project's own code as errors" OFF)
include(CheckCXXCompilerFlag)
# GCC's -Wsuggest-override passes over destructors; clang asks for them apart.
check_cxx_compiler_flag(-Wsuggest-destructor-override TONMERA_HAVE_DESTRUCTOR_OVERRIDE_WARNING)
function(tonmera_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wcast-align
    -Wunused -Wnull-dereference -Wformat=2
    -Wsuggest-override -Wnon-virtual-dtor)
  # GCC 12's libstdc++ makes -Wrestrict fire inside std::string's operator+
  # at -O2 and above (GCC bug 105329), on code that is correct.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(TONMERA_HAVE_DESTRUCTOR_OVERRIDE_WARNING)
    target_compile_options(${target} PRIVATE -Wsuggest-destructor-override)
  endif()
  if(TONMERA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# One layer library from the sources listed in its folder; LAYER names its
# place in cmake/Layers.cmake, which decides what it may link.
function(tonmera_layer name)
  cmake_parse_arguments(L "" "LAYER" "SOURCES;INCLUDE;DEPS;PRIVATE_INCLUDE;PRIVATE_DEPS" ${ARGN})
  if(NOT L_LAYER)
    message(FATAL_ERROR "tonmera_layer(${name}): no LAYER given")
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  tonmera_in_layer(${name} ${L_LAYER})
  target_include_directories(${name} PUBLIC ${L_INCLUDE} PRIVATE ${L_PRIVATE_INCLUDE})
  target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  tonmera_warnings(${name})
  # Checked libc calls in the program's own code (the tests call system() unchecked).
  if(TONMERA_HARDENING)
    target_compile_definitions(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
endfunction()
