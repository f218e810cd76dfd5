# Which layers a layer's files may include: a wrong include fails the build, not a review.
# (Within the core, the link of each part checks its arrows; this checks the layers above.)
set(QUILLIMAR_LAYER_ARROWS
  "core:core"
  "app:app,core"
  "desktop:desktop,app,core"
  "win:win,desktop,app,core"
  "cli:cli,app,core"
  "linux:linux,desktop,app,core")

set(_sources "")
foreach(_arrow IN LISTS QUILLIMAR_LAYER_ARROWS)
  string(REPLACE ":" ";" _parts "${_arrow}")
  list(GET _parts 0 _layer)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${_layer}/*.h ${PROJECT_SOURCE_DIR}/src/${_layer}/*.cpp)
  list(APPEND _sources ${_files})
endforeach()
string(REPLACE ";" "|" _arrows "${QUILLIMAR_LAYER_ARROWS}")
set(_stamp ${CMAKE_BINARY_DIR}/generated/layer_includes.stamp)
add_custom_command(OUTPUT ${_stamp}
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}/src -DARROWS=${_arrows} -DSTAMP=${_stamp}
          -P ${CMAKE_CURRENT_LIST_DIR}/check_layer_includes.cmake
  DEPENDS ${_sources} ${CMAKE_CURRENT_LIST_DIR}/check_layer_includes.cmake
  COMMENT "Checking which layers each layer includes" VERBATIM)
add_custom_target(quillimar_layer_includes ALL DEPENDS ${_stamp})
