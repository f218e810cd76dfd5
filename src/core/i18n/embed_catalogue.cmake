# Turns one catalogue text into a C++ source: cmake -DIN=file.txt -DOUT=file.cpp -DID=name -P this
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
if(size EQUAL 0)
  set(bytes "0")
else()
  # Sixteen bytes per line keeps the generated file readable in a diff tool.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
endif()
file(WRITE "${OUT}.tmp" "// Generated from ${IN}; do not edit.
#include <cstddef>
#include <string_view>

namespace quillimar::i18n::generated {

namespace {
const unsigned char bytes[] = {
${bytes}
};
}  // namespace

std::string_view catalogue_text_${ID}() {
  return {reinterpret_cast<const char*>(bytes), std::size_t{${size}}};
}

}  // namespace quillimar::i18n::generated
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
