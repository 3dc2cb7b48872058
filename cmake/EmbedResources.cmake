# Turns every file given in RESOURCE_FILES into a byte array of one generated source file, in the
# namespace orv::resources. A file "slider_knob.svg" becomes orv::resources::slider_knob_svg and
# orv::resources::slider_knob_svgSize. Run as a script:
#   cmake -DRESOURCE_FILES="a;b" -DOUTPUT_HEADER=... -DOUTPUT_SOURCE=... -P EmbedResources.cmake
set(header "// Generated from src/resources by cmake/EmbedResources.cmake: do not edit.\n#pragma once\n\nnamespace orv::resources\n{\n")
set(source "// Generated from src/resources by cmake/EmbedResources.cmake: do not edit.\n#include \"OrvResources.h\"\n\n#include <cstring>\n\nnamespace orv::resources\n{\n")
set(lookup "")
foreach(file ${RESOURCE_FILES})
    get_filename_component(fileName ${file} NAME)
    string(MAKE_C_IDENTIFIER ${fileName} name)
    file(READ ${file} bytes HEX)
    string(LENGTH "${bytes}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
    string(REGEX REPLACE "((0x..,){32})" "\\1\n    " bytes "${bytes}")
    string(APPEND header "extern const char* const ${name};\nconstexpr int ${name}Size = ${size};\n")
    string(APPEND source "static const unsigned char ${name}Bytes[] = {\n    ${bytes}0x00 };\nconst char* const ${name} = reinterpret_cast<const char*> (${name}Bytes);\n\n")
    string(APPEND lookup "    if (std::strcmp (fileName, \"${fileName}\") == 0)\n    {\n        size = ${name}Size;\n        return ${name};\n    }\n")
endforeach()
string(APPEND header "\n/** The resource made from the file of that name (\"english.txt\"), or nullptr with size 0. */\nconst char* getNamedResource (const char* fileName, int& size);\n} // namespace orv::resources\n")
string(APPEND source "const char* getNamedResource (const char* fileName, int& size)\n{\n${lookup}    size = 0;\n    return nullptr;\n}\n} // namespace orv::resources\n")
file(WRITE ${OUTPUT_HEADER}.tmp "${header}")
file(WRITE ${OUTPUT_SOURCE}.tmp "${source}")
# Only a real change touches the files, so that nothing rebuilds for nothing.
file(COPY_FILE ${OUTPUT_HEADER}.tmp ${OUTPUT_HEADER} ONLY_IF_DIFFERENT)
file(COPY_FILE ${OUTPUT_SOURCE}.tmp ${OUTPUT_SOURCE} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT_HEADER}.tmp ${OUTPUT_SOURCE}.tmp)
