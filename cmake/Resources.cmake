# The embedded resources (images, drawings, translation tables): every file under src/resources/
# becomes a byte array in the library orv_resources (see cmake/EmbedResources.cmake).
file(GLOB_RECURSE ORV_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/resources/images/*
    ${CMAKE_SOURCE_DIR}/src/resources/translations/*)
list(SORT ORV_RESOURCE_FILES)
set(ORV_RESOURCE_HEADER ${CMAKE_BINARY_DIR}/generated/OrvResources.h)
set(ORV_RESOURCE_SOURCE ${CMAKE_BINARY_DIR}/generated/OrvResources.cpp)
add_custom_command(
    OUTPUT ${ORV_RESOURCE_HEADER} ${ORV_RESOURCE_SOURCE}
    COMMAND ${CMAKE_COMMAND} "-DRESOURCE_FILES=${ORV_RESOURCE_FILES}" -DOUTPUT_HEADER=${ORV_RESOURCE_HEADER}
            -DOUTPUT_SOURCE=${ORV_RESOURCE_SOURCE} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
    DEPENDS ${ORV_RESOURCE_FILES} ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
    COMMENT "Embedding the resources"
    VERBATIM)
add_library(orv_resources STATIC ${ORV_RESOURCE_SOURCE} ${ORV_RESOURCE_HEADER})
target_include_directories(orv_resources PUBLIC ${CMAKE_BINARY_DIR}/generated)
