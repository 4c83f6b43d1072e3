# Runs the layer check (cmake/CheckLayers.cmake) on the small tree beside this file, which holds
# one include of each kind the check must refuse and a few it must allow, and fails unless the
# check refuses and names exactly the refused ones.
get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
execute_process(
  COMMAND "${CMAKE_COMMAND}" -DZV_SOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/tree -P "${root}/cmake/CheckLayers.cmake"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)

set(refused
  [[platform/foundation/Store.h includes "VQThing.h" (basekit/src/VQThing.h): 'basekit' is above 'platform']]
  [[platform/foundation/Store.cpp includes "engine/View.h" (app/engine/View.h): 'engine' is above 'platform']]
  [[app/graphics/Art.cpp includes "annotations/Kind.h" (app/annotations/Kind.h): 'annotations' is above 'graphics']]
  [[app/theme/Look.h includes "graphics/Art.h" (app/graphics/Art.h): 'graphics' is a peer of 'theme', not below it]]
  [[app/annotations/Kind.cpp includes "engine/View.h" (app/engine/View.h): 'engine' is above 'annotations']]
  [[app/pdfview/Services.cpp includes "shell/Window.h" (app/shell/Window.h): 'shell' is above 'pdfview']]
  [[app/sidebar/List.cpp includes "pickers/Picker.h" (app/pickers/Picker.h): 'pickers' is a peer of 'sidebar', not below it]]
  [[app/scratch/Stray.cpp is in folder 'scratch', which has no layer]])

set(failures "")
if(status EQUAL 0)
  string(APPEND failures "the check passed a tree with faults\n")
endif()
foreach(line IN LISTS refused)
  string(FIND "${output}" "layers: ${line}" at)
  if(at EQUAL -1)
    string(APPEND failures "not reported: ${line}\n")
  endif()
endforeach()
string(REGEX MATCHALL "layers: [^\n]*(includes \"|which has no layer)" reported "${output}")
list(LENGTH reported reported_count)
list(LENGTH refused refused_count)
if(NOT reported_count EQUAL refused_count)
  string(APPEND failures "reported ${reported_count} faults, expected ${refused_count}\n")
endif()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}--- the check said:\n${output}")
endif()
message("the layer check refuses each fault of the sample tree and nothing else")
