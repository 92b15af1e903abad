# Turns a binary file into a C++ source defining `const std::string_view SYMBOL`.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR byte_count "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <string_view>\n"
  "namespace br { namespace {\nconst unsigned char data[] = {\n${bytes}\n};\n}\n"
  "extern const std::string_view ${SYMBOL}(reinterpret_cast<const char*>(data), ${byte_count});\n}\n")
