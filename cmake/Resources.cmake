# The program's embedded resources: every file in a folder below src/resources/ (drawings, ...)
# becomes a byte array in one generated source of the core library, found by its name through
# src/resources/EmbeddedResources.h. Adding a file needs no edit here (the glob is re-checked at
# every build).
file(GLOB_RECURSE ORV_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/resources/*/*)
list(FILTER ORV_RESOURCE_FILES EXCLUDE REGEX "\\.(h|cpp|md)$")
list(SORT ORV_RESOURCE_FILES)

set(ORV_RESOURCE_SOURCE ${CMAKE_BINARY_DIR}/generated/EmbeddedResourceData.cpp)
add_custom_command(
    OUTPUT ${ORV_RESOURCE_SOURCE}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${ORV_RESOURCE_SOURCE} "-DFILES=${ORV_RESOURCE_FILES}"
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
    DEPENDS ${ORV_RESOURCE_FILES} ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
    COMMENT "Embedding ${CMAKE_SOURCE_DIR}/src/resources"
    VERBATIM)
target_sources(orv_core PRIVATE ${ORV_RESOURCE_SOURCE})
