# A library's sources are found by globbing its folder, so adding a file needs no CMake edit.
function(zv_glob_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h ${dir}/*.c)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
