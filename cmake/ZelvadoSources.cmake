# A library's sources are found by globbing its folder, so adding a file needs no CMake edit.
function(zv_glob_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h ${dir}/*.c)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# A library the program loads by its file name at the first use of what it holds
# (foundation/ModuleEntry.h), so that the libraries it links are not loaded with its parent's:
# built from `source`, which is taken out of the parent's sources in `sources_var`, with only its
# entry point visible, and linked with Qt Core and the libraries given after.
function(zv_add_loaded_module target sources_var source)
  set(sources ${${sources_var}})
  list(REMOVE_ITEM sources ${source})
  set(${sources_var} ${sources} PARENT_SCOPE)
  add_library(${target} MODULE ${source})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform)
  target_link_libraries(${target} PRIVATE Qt6::Core ${ARGN})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden)
endfunction()
