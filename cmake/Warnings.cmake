add_library(quillimar_options INTERFACE)
target_compile_options(quillimar_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 warns of overlapping copies inside its own string concatenation when optimising (its
  # bug 105329; natively once the buffer calls are checked); every hit is in the standard
  # library's code.
  target_compile_options(quillimar_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
if(WIN32)
  # Windows 10 and later; Unicode everywhere.
  target_compile_definitions(quillimar_options INTERFACE
    _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  target_link_options(quillimar_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()
if(NOT WIN32 AND NOT QUILLIMAR_SANITIZE AND NOT QUILLIMAR_FUZZ)
  # Hardened as Debian builds its own packages: checked buffer calls where the compiler knows
  # the sizes (it needs the optimiser), a guarded stack, and relocations read-only before main.
  target_compile_options(quillimar_options INTERFACE -fstack-protector-strong -fstack-clash-protection
    $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  target_link_options(quillimar_options INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()
if(QUILLIMAR_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(quillimar_options INTERFACE ${_san})
  target_link_options(quillimar_options INTERFACE ${_san})
endif()
if(QUILLIMAR_FUZZ)
  target_compile_options(quillimar_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(quillimar_options INTERFACE -fsanitize=address,undefined)
endif()
