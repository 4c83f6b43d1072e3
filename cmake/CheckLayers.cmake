# Fails when a file of the program includes a header from a layer above its own, so that the
# layers the README describes stay true. The test run calls it (ctest -R layers); by hand:
#
#   cmake -DZV_SOURCE_DIR=<checkout> -P cmake/CheckLayers.cmake
#
# It reads the #include lines of every source file under app/, basekit/ and platform/ (tests and
# benchmarks may include anything), finds the file each include names the way the compiler does
# (beside the includer first, then in app/, basekit/src and platform/), and compares layers.
# Includes that name no file of the checkout (Qt, MuPDF, the standard library) are not ours.
#
# The link holds the calls (each layer's library links only the layers below it); this check holds
# what the linker cannot see: a header that brings only types, inline code or a signal's name.

# The layers, lowest first, and which are peers: cmake/Layers.cmake, which the build reads too.
# A file may include its own folder and any layer below its own. A folder that has no layer there
# is an error, so a new one gets its place.
include("${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")

if(NOT ZV_SOURCE_DIR)
  get_filename_component(ZV_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
set(zv_roots "${ZV_SOURCE_DIR}/app" "${ZV_SOURCE_DIR}/basekit/src" "${ZV_SOURCE_DIR}/platform")

set(rank 0)
set(zv_steps "")
foreach(line IN LISTS zv_layers)
  string(REPLACE " " ";" peers "${line}")
  foreach(layer IN LISTS peers)
    set("zv_rank_of_${layer}" ${rank})
  endforeach()
  list(LENGTH peers count)
  if(count GREATER 1)
    string(REPLACE ";" ", " peers_text "${peers}")
    list(APPEND zv_steps "{${peers_text}}")
  else()
    list(APPEND zv_steps "${line}")
  endif()
  math(EXPR rank "${rank} + 1")
endforeach()
string(REPLACE ";" " < " zv_order_text "${zv_steps}")

# The layer of a file (a path relative to the checkout); empty when it is not in one.
function(zv_layer_of path out)
  set(layer "")
  if(path MATCHES "^platform/")
    set(layer platform)
  elseif(path MATCHES "^basekit/")
    set(layer basekit)
  elseif(path MATCHES "^app/([^/]+)/([^/]+)/")
    set(folder "${CMAKE_MATCH_1}")
    set(sub "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
    if(DEFINED "zv_rank_of_${sub}")
      set(layer "${sub}")
    else()
      set(layer "${folder}")
    endif()
  elseif(path MATCHES "^app/([^/]+)/")
    set(layer "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE zv_files LIST_DIRECTORIES false RELATIVE "${ZV_SOURCE_DIR}"
  "${ZV_SOURCE_DIR}/app/*.h" "${ZV_SOURCE_DIR}/app/*.cpp" "${ZV_SOURCE_DIR}/app/*.c"
  "${ZV_SOURCE_DIR}/basekit/*.h" "${ZV_SOURCE_DIR}/basekit/*.cpp" "${ZV_SOURCE_DIR}/basekit/*.c"
  "${ZV_SOURCE_DIR}/platform/*.h" "${ZV_SOURCE_DIR}/platform/*.cpp" "${ZV_SOURCE_DIR}/platform/*.c")
list(SORT zv_files)

set(zv_faults 0)
foreach(file IN LISTS zv_files)
  zv_layer_of("${file}" own)
  if(NOT DEFINED "zv_rank_of_${own}")
    message("layers: ${file} is in folder '${own}', which has no layer; give it one in cmake/Layers.cmake and the README")
    math(EXPR zv_faults "${zv_faults} + 1")
    continue()
  endif()
  get_filename_component(dir "${ZV_SOURCE_DIR}/${file}" DIRECTORY)
  file(STRINGS "${ZV_SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(line IN LISTS includes)
    # A semicolon later in the line splits it in two list items; only the include half counts.
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
      continue()
    endif()
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">].*$" "\\1;\\2" parts "${line}")
    list(GET parts 0 quote)
    list(GET parts 1 name)
    set(search ${zv_roots})
    if(quote STREQUAL "\"")
      list(PREPEND search "${dir}")
    endif()
    set(found "")
    foreach(base IN LISTS search)
      if(EXISTS "${base}/${name}" AND NOT IS_DIRECTORY "${base}/${name}")
        get_filename_component(found "${base}/${name}" ABSOLUTE)
        break()
      endif()
    endforeach()
    if(found STREQUAL "")
      continue()
    endif()
    file(RELATIVE_PATH target "${ZV_SOURCE_DIR}" "${found}")
    zv_layer_of("${target}" theirs)
    if(theirs STREQUAL own OR theirs STREQUAL "")
      continue()
    endif()
    if(NOT DEFINED "zv_rank_of_${theirs}")
      set(why "folder '${theirs}' has no layer")
    elseif(zv_rank_of_${theirs} LESS zv_rank_of_${own})
      continue()
    elseif(zv_rank_of_${theirs} EQUAL zv_rank_of_${own})
      set(why "'${theirs}' is a peer of '${own}', not below it")
    else()
      set(why "'${theirs}' is above '${own}'")
    endif()
    message("layers: ${file} includes \"${name}\" (${target}): ${why}")
    math(EXPR zv_faults "${zv_faults} + 1")
  endforeach()
endforeach()

list(LENGTH zv_files zv_count)
if(zv_faults GREATER 0)
  message(FATAL_ERROR "layers: ${zv_faults} include(s) against the layers in ${zv_count} files. "
    "Layers, lowest first (peers share a step): ${zv_order_text}. A lower layer reaches a higher one "
    "through an interface or a notification the higher one installs, never by including it.")
endif()
message("layers: ${zv_count} files, every include goes to its own folder or a layer below")
