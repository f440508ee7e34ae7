# Writes the bytes of IN as a C++ array into OUT (the default season image).
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" len)
math(EXPR size "${len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "// Generated from ${IN}.\n#include \"service/DefaultSeasonImage.h\"\n"
  "namespace tsubaro::service {\nnamespace {\nconst unsigned char kBytes[] = {${bytes}};\n}\n"
  "std::string_view DefaultSeasonImage() {\n"
  "    return {reinterpret_cast<const char*>(kBytes), ${size}};\n}\n}\n")
