# Writes INPUT's bytes as a C++ character array (no assumption about the text's contents).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "((('\\\\x[0-9a-f][0-9a-f]',){16}))" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"#include <string_view>\n\nnamespace keymoor::embedded {\nnamespace {\nconstexpr char ${SYMBOL}_bytes[] = {\n  ${bytes}'\\0'};\n}\nextern const std::string_view ${SYMBOL};\nconst std::string_view ${SYMBOL}{${SYMBOL}_bytes, ${size}};\n}  // namespace keymoor::embedded\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
