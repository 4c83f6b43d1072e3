# Builds the layer libraries of each sample tree in links/ as the program's are built, and fails
# unless each tree whose code calls a layer above or beside it fails to link, naming the library
# and the symbol, while the tree that only calls downward links. The calls are declared by hand,
# without an include, so the include check (CheckLayers.cmake) cannot see them.
#
#   cmake -DZV_SOURCE_DIR=<checkout> -DZV_WORK_DIR=<scratch folder> -DZV_GENERATOR=<generator>
#         -DZV_CXX_COMPILER=<compiler> -P tests/layers/CheckLayerLinksTest.cmake

cmake_minimum_required(VERSION 3.25)

# tree | library that must fail to link (empty: all link) | the symbol it lacks
set(cases
  "downward||"
  "upward|ZVAppSupport|viewWidth()"
  "peer|ZVAppTheme|artSize()"
  "below-engine|ZVAppAnnotations|viewWidth()")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}|")
  list(GET fields 0 tree)
  list(GET fields 1 library)
  list(GET fields 2 symbol)
  set(build "${ZV_WORK_DIR}/${tree}")
  file(REMOVE_RECURSE "${build}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/links" -B "${build}" -G "${ZV_GENERATOR}"
            "-DCMAKE_CXX_COMPILER=${ZV_CXX_COMPILER}" "-DZV_SOURCE_DIR=${ZV_SOURCE_DIR}" "-DZV_SAMPLE=${tree}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    string(APPEND failures "${tree}: the sample did not configure:\n${output}\n")
    continue()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(library STREQUAL "")
    if(NOT status EQUAL 0)
      string(APPEND failures "${tree}: calls downward did not link:\n${output}\n")
    endif()
    continue()
  endif()
  if(status EQUAL 0)
    string(APPEND failures "${tree}: ${library} linked although it calls ${symbol} of a layer it must not reach\n")
    continue()
  endif()
  string(FIND "${output}" "undefined reference to `${symbol}'" at_symbol)
  string(FIND "${output}" "lib${library}.so" at_library)
  if(at_symbol EQUAL -1 OR at_library EQUAL -1)
    string(APPEND failures "${tree}: the link failed without naming lib${library}.so and ${symbol}:\n${output}\n")
  endif()
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
message("each layer library links downward only: every call upward or to a peer fails the link")
