# The layers, lowest first, in one place: the layer check (CheckLayers.cmake) reads it for the
# includes, and the build (app/CMakeLists.txt) for the libraries. A new layer is one line here.
#
# One line a step; folders on one line are peers and know nothing of each other. A folder of app/
# is a layer; a subfolder is one only where it is named here ("engine/extra"), otherwise it
# belongs to its folder. A layer named here whose folder does not exist (yet) is skipped.
set(zv_layers
  "platform"
  "basekit"
  "support"
  "theme graphics"
  "annotations controls"
  "edits"
  "engine document"
  "pdfview"
  "popover"
  "sidebar pickers pageseditor"
  "shell")

# The layers outside app/ are built by their own folders; these are their libraries.
set(zv_layer_libraries_platform ZVFoundation ZVPDFKit ZVPDFKitGui ZVPDFView ZVTabWin ZVDesktop)
set(zv_layer_libraries_basekit VQBaseKit)
# Where a platform library's headers live, for finding which libraries a test or benchmark uses.
# The PDF core's headers are served by both its libraries; the one with QtGui links the other.
set(zv_platform_header_folders
  "foundation=ZVFoundation" "pdfkit/core=ZVPDFKitGui" "pdfkit/view=ZVPDFView" "tabwin=ZVTabWin"
  "desktop=ZVDesktop")

# The library of a layer of app/: ZVApp and its folder's words, "pageseditor" becoming
# ZVAppPageseditor and a subfolder layer "engine/extra" ZVAppEngineExtra.
function(zv_layer_library layer out)
  string(REPLACE "/" ";" words "${layer}")
  set(name ZVApp)
  foreach(word IN LISTS words)
    string(SUBSTRING "${word}" 0 1 first)
    string(SUBSTRING "${word}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND name "${first}${rest}")
  endforeach()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Every shared library must find each symbol it uses in itself or in what it links. Each layer
# links only the layers below it, so a call upward or to a peer fails the link, even where no
# header is included (a declaration copied by hand, a virtual defined in the wrong folder).
macro(zv_refuse_undefined_symbols)
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,--no-undefined")
endmacro()

# Makes one shared library per layer of app/ (the folder `app_dir`), linked publicly to every
# library of every step below it and to nothing beside or above it; `extra` are linked by all
# (Qt). Sets zv_top_layer_library in the caller, and the global property ZV_APP_LAYERS to the
# layers made, lowest first.
function(zv_add_layer_libraries app_dir)
  set(extra ${ARGN})
  set(all_layers "")
  foreach(step IN LISTS zv_layers)
    string(REPLACE " " ";" peers "${step}")
    list(APPEND all_layers ${peers})
  endforeach()

  set(below "")
  set(made "")
  foreach(step IN LISTS zv_layers)
    string(REPLACE " " ";" peers "${step}")
    set(step_libraries "")
    foreach(layer IN LISTS peers)
      if(DEFINED zv_layer_libraries_${layer})
        list(APPEND step_libraries ${zv_layer_libraries_${layer}})
        continue()
      endif()
      zv_glob_sources(sources "${app_dir}/${layer}")
      # A subfolder that is a layer of its own is not part of its parent's library.
      foreach(other IN LISTS all_layers)
        if(other MATCHES "^${layer}/")
          list(FILTER sources EXCLUDE REGEX "^${app_dir}/${other}/")
        endif()
      endforeach()
      list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
      if(NOT sources)
        continue()
      endif()
      zv_layer_library("${layer}" library)
      add_library(${library} SHARED ${sources})
      target_include_directories(${library} PUBLIC "${app_dir}")
      target_link_libraries(${library} PUBLIC ${below} ${extra})
      list(APPEND step_libraries ${library})
      list(APPEND made ${layer})
    endforeach()
    # Peers are added only after the whole step, so they never link each other.
    list(APPEND below ${step_libraries})
  endforeach()
  list(GET made -1 top)
  zv_layer_library(${top} top_library)
  set_property(GLOBAL PROPERTY ZV_APP_LAYERS ${made})
  set(zv_top_layer_library ${top_library} PARENT_SCOPE)
endfunction()

# The libraries whose headers the given files include: the layers of app/ by their folder
# ("annotations/ZVAnnotationKinds.h" is that layer, "engine/YPDFView.h" the engine's) and the platform
# libraries by theirs. Tests and benchmarks may include anything; they link what they include.
function(zv_included_libraries out)
  set(found "")
  foreach(file IN LISTS ARGN)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)/[^/\"]+\"")
        continue()
      endif()
      set(folder "${CMAKE_MATCH_1}")
      set(library "")
      foreach(pair IN LISTS zv_platform_header_folders)
        string(REPLACE "=" ";" pair "${pair}")
        list(GET pair 0 prefix)
        if(folder STREQUAL prefix OR folder MATCHES "^${prefix}/")
          list(GET pair 1 library)
        endif()
      endforeach()
      if(library STREQUAL "")
        # The deepest layer the folder is in: a subfolder layer before its folder.
        while(NOT folder STREQUAL "")
          zv_layer_library("${folder}" candidate)
          if(TARGET ${candidate})
            set(library ${candidate})
            break()
          endif()
          if(NOT folder MATCHES "/")
            break()
          endif()
          string(REGEX REPLACE "/[^/]*$" "" folder "${folder}")
        endwhile()
      endif()
      if(NOT library STREQUAL "" AND TARGET ${library})
        list(APPEND found ${library})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
