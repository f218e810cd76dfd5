string(LENGTH "${QUILLIMAR_TYPED_CODE_SALT}" _salt_length)
if(NOT _salt_length EQUAL 23)
  message(FATAL_ERROR "QUILLIMAR_TYPED_CODE_SALT must be 23 ASCII bytes")
endif()
# The salt is written as byte values so the program assembles it at run time.
set(QUILLIMAR_TYPED_CODE_SALT_BYTES "")
foreach(_i RANGE 22)
  string(SUBSTRING "${QUILLIMAR_TYPED_CODE_SALT}" ${_i} 1 _c)
  string(HEX "${_c}" _h)
  string(APPEND QUILLIMAR_TYPED_CODE_SALT_BYTES "0x${_h}, ")
endforeach()
string(LENGTH "${QUILLIMAR_UPDATE_KEY}" _key_length)
if(NOT QUILLIMAR_UPDATE_KEY STREQUAL "" AND
   (NOT _key_length EQUAL 130 OR NOT QUILLIMAR_UPDATE_KEY MATCHES "^04[0-9a-f]+$"))
  message(FATAL_ERROR "QUILLIMAR_UPDATE_KEY must be 130 lower-case hex digits starting with 04")
endif()
# The program's id on Linux desktops, which names its .desktop file, metainfo and icon: the
# maker's web host reversed, then the program; such ids have no hyphens.
string(REPLACE "." ";" _host_labels "${QUILLIMAR_WEB_HOST}")
list(REVERSE _host_labels)
list(JOIN _host_labels "." QUILLIMAR_APP_ID)
string(REPLACE "-" "_" QUILLIMAR_APP_ID "${QUILLIMAR_APP_ID}.Quillimar")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/quillimar/build_settings.h @ONLY)
