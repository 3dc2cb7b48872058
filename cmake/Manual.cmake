# The user's manual: docs/manual/ORV4Manual.md, with the pictures of the screenshot run kept in
# docs/screenshots, made into "ORV4Manual.pdf" beside the program (Help > ORV Manual opens it) by
# Python-Markdown and WeasyPrint (scripts/deps.sh installs both). Without them a developer's build
# goes on without the manual; CI (the CI variable set) fails instead, so that it never ships none.
find_program(ORV_MARKDOWN markdown_py)
find_program(ORV_WEASYPRINT weasyprint)

set(ORV_MANUAL ${CMAKE_BINARY_DIR}/ORV4Manual.pdf)

if(ORV_MARKDOWN AND ORV_WEASYPRINT)
    set(manualSource ${CMAKE_SOURCE_DIR}/docs/manual/ORV4Manual.md)
    set(manualStyle ${CMAKE_SOURCE_DIR}/docs/manual/manual.css)
    set(manualHtml ${CMAKE_BINARY_DIR}/manual/ORV4Manual.html)
    file(GLOB manualPictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/screenshots/*.png)
    add_custom_command(OUTPUT ${ORV_MANUAL}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/manual
        COMMAND ${ORV_MARKDOWN} -x tables -o html -f ${manualHtml} ${manualSource}
        COMMAND ${ORV_WEASYPRINT} -q -s ${manualStyle} -u ${CMAKE_SOURCE_DIR}/docs/manual/ ${manualHtml} ${ORV_MANUAL}
        DEPENDS ${manualSource} ${manualStyle} ${manualPictures}
        COMMENT "The user's manual ORV4Manual.pdf"
        VERBATIM)
    add_custom_target(orv_manual ALL DEPENDS ${ORV_MANUAL})
    set(ORV_MANUAL_BUILT ON)
elseif(DEFINED ENV{CI})
    message(FATAL_ERROR "The manual needs markdown_py and weasyprint (scripts/deps.sh installs them)")
else()
    message(WARNING "No markdown_py or weasyprint: ORV4Manual.pdf is not made (scripts/deps.sh installs them)")
    set(ORV_MANUAL_BUILT OFF)
endif()
