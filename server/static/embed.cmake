# Turns a text file into a C++ source holding it as a string_view (no runtime file access).
file(READ ${INPUT} content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
file(WRITE ${OUTPUT}
  "#include <string_view>\nnamespace domivo::server {\nstatic const char kContact[] = {${bytes} 0};\n"
  "std::string_view contactPage() { return {kContact, sizeof(kContact) - 1}; }\n}\n")
