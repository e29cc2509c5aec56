# SPDX-License-Identifier: GPL-2.0-or-later
# The layers and their floors. Every library of the program belongs to one
# layer, and a layer may link only the layers listed for it here: the ones
# below it. tonmera_check_layers() walks every layer library's links once
# all folders are read and fails the configure on a link upward or sideways,
# so that a wrong dependency is caught where it is written, not at a distant
# link error (or, worse, never).
set(TONMERA_LAYERS base psf machine sound run live fm widgets mouse app learn learning_mode history programs)
set(TONMERA_FLOOR_base "")
set(TONMERA_FLOOR_psf "")
set(TONMERA_FLOOR_machine base)
set(TONMERA_FLOOR_sound machine base)
set(TONMERA_FLOOR_run sound machine base)
set(TONMERA_FLOOR_live run sound machine base)
set(TONMERA_FLOOR_fm machine base)
set(TONMERA_FLOOR_widgets machine base)
set(TONMERA_FLOOR_mouse widgets machine base)
set(TONMERA_FLOOR_app mouse widgets fm run machine base)
set(TONMERA_FLOOR_learn base)
set(TONMERA_FLOOR_learning_mode app learn mouse widgets fm run machine base)
set(TONMERA_FLOOR_history learn base)
set(TONMERA_FLOOR_programs learning_mode app history learn live run sound machine base)

# Puts target in layer.
function(tonmera_in_layer target layer)
  if(NOT layer IN_LIST TONMERA_LAYERS)
    message(FATAL_ERROR "${target}: no layer '${layer}' (layers: ${TONMERA_LAYERS})")
  endif()
  set_property(TARGET ${target} PROPERTY TONMERA_LAYER ${layer})
  set_property(GLOBAL APPEND PROPERTY TONMERA_LAYER_TARGETS ${target})
endfunction()

# Fails the configure when a layer's target links a target of a layer that
# is not on its floor list. Targets outside the layers (tests, tools,
# benchmarks, imported libraries) are not checked and may link anything.
function(tonmera_check_layers)
  get_property(targets GLOBAL PROPERTY TONMERA_LAYER_TARGETS)
  set(errors "")
  foreach(t IN LISTS targets)
    get_target_property(layer ${t} TONMERA_LAYER)
    get_target_property(links ${t} LINK_LIBRARIES)
    get_target_property(interface_links ${t} INTERFACE_LINK_LIBRARIES)
    set(all "")
    foreach(l IN LISTS links interface_links)
      # $<LINK_ONLY:x> is how a static library's private link reaches its users.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(l AND TARGET ${l})
        list(APPEND all ${l})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES all)
    foreach(dep IN LISTS all)
      get_target_property(dep_layer ${dep} TONMERA_LAYER)
      if(NOT dep_layer)
        continue()
      endif()
      if(NOT dep_layer IN_LIST TONMERA_FLOOR_${layer})
        string(REPLACE ";" ", " floor "${TONMERA_FLOOR_${layer}}")
        if(NOT floor)
          set(floor "nothing of the program")
        endif()
        string(APPEND errors "  ${t} (layer ${layer}) links ${dep} (layer ${dep_layer}); ${layer} may link: ${floor}\n")
      endif()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "A layer links a layer above it or beside it (see cmake/Layers.cmake):\n${errors}")
  endif()
endfunction()
