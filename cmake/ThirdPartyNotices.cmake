# The notices of the parts of others built into the programs, written at build time from those
# parts' own files by packaging/notices: THIRD-PARTY-NOTICES.txt beside the Windows programs, and
# the Linux package's copyright file (see cmake/LinuxPackage.cmake).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB _notices_generator CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/notices/*.py
     ${PROJECT_SOURCE_DIR}/packaging/notices/licences/*)

# quillimar_third_party_notices(OUTPUT [DEBIAN]): DEBIAN refers to the licences whose texts
# Debian keeps in /usr/share/common-licenses instead of repeating them.
function(quillimar_third_party_notices output)
  cmake_parse_arguments(PARSE_ARGV 1 _notices "DEBIAN" "" "")
  set(_fetched ${PROJECT_SOURCE_DIR}/third_party)
  set(_arguments --title "Quillimar ${PROJECT_VERSION}: the parts of others in its programs" --out ${output})
  set(_depends ${_notices_generator})
  if(_notices_DEBIAN)
    list(APPEND _arguments --common-licenses /usr/share/common-licenses)
  endif()

  # libcrypto counts when it is our own static one; the system's is Debian's shared library.
  get_target_property(_crypto OpenSSL::Crypto IMPORTED_LOCATION)
  if(_crypto MATCHES "^${_fetched}/openssl/")
    list(APPEND _arguments --fetched OpenSSL "the cryptography (its libcrypto)" ${_fetched}/openssl/source
         LICENSE.txt README.md)
    list(APPEND _depends ${_fetched}/openssl/source/.debian-version ${_fetched}/openssl/source/LICENSE.txt)
  endif()
  list(APPEND _arguments --fetched ZXing-cpp "reading QR codes (its reader)" ${_fetched}/zxing/source
       LICENSE core/src)
  list(APPEND _depends ${_fetched}/zxing/source/.debian-version ${_fetched}/zxing/source/LICENSE)

  # Header-only libraries from Debian's packages, compiled into the programs.
  set(_json /usr/include/nlohmann/json.hpp)
  set(_cli11 /usr/include/CLI/CLI.hpp)
  list(APPEND _arguments
       --debian "JSON for Modern C++" "the settings file and the update manifest" ${_json} "*,include/"
       --debian CLI11 "the console program's command line" ${_cli11} "*")
  list(APPEND _depends ${_json} ${_cli11})
  if(NOT WIN32)
    set(_stb /usr/include/stb/stb_image.h)
    list(APPEND _arguments --debian stb "reading pictures (its stb_image)" ${_stb} "*")
    list(APPEND _depends ${_stb})
  else()
    # The Windows programs link the compiler's runtime in statically (cmake/Warnings.cmake).
    foreach(_library mingwex winpthread)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${_library}.a
                      OUTPUT_VARIABLE _${_library} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    list(APPEND _arguments
         # Its profiling code goes into a program built with -pg only.
         --debian "mingw-w64 runtime" "the C runtime's start-up and support code" ${_mingwex}
                  "*,mingw-w64-crt/,!mingw-w64-crt/profile/"
         --debian winpthreads "threads" ${_winpthread}
                  "mingw-w64-libraries/winpthreads/,!mingw-w64-libraries/winpthreads/tests_pthread/"
         --gcc-runtime ${CMAKE_CXX_COMPILER})
    list(APPEND _depends ${_mingwex} ${_winpthread})
  endif()

  add_custom_command(OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/notices/third_party_notices.py ${_arguments}
    DEPENDS ${_depends}
    COMMENT "Writing the notices of the parts of others in the programs"
    VERBATIM)
endfunction()

if(WIN32)
  quillimar_third_party_notices(${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
  add_custom_target(quillimar_third_party_notices ALL DEPENDS ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
endif()
