# Installing the program as a Linux program (`cmake --install build`, or the Debian package that
# `cpack -G DEB` makes in the build folder):
#   bin/orv4                               the program
#   share/orv4/                            what it reads at run time, found from the program's own
#                                          file (src/platform/ProgramData.h): the manual and the
#                                          simulator's data ("sim"), laid out as in the build folder
#   lib/orv4/                              its helper programs, found the same way: the optimiser
#                                          stand-ins ("sim-tools"), machine code kept out of share/
#   share/applications/, share/icons/hicolor/<n>x<n>/apps/, share/metainfo/
#                                          the desktop entry, the icon, the AppStream metadata
#   share/man/man1/orv4.1.gz               the manual page
#   share/doc/orv4/                        the copyright and the changelog
#   lib/udev/rules.d/70-orv4.rules         the logged-in user may open the adapter and the knob
# The layout below the prefix is fixed (no GNUInstallDirs): the program finds its data as
# ../share/orv4 and its helpers as ../lib/orv4 from its own folder.
set(ORV_APP_ID com.korvan.orv4)
set(ORV_DATA_DESTINATION share/orv4)
set(ORV_PROGRAMS_DESTINATION lib/orv4)
set(ORV_SCREENSHOTS_URL "https://www.korvan.com/orv4/screenshots" CACHE STRING
    "Where the published copies of docs/screenshots are, for the AppStream metadata")

# The program's icon (the window's, src/resources/images/window_icon.png) in the sizes a desktop
# asks for, written by tools/icons into build/icons/hicolor.
set(ORV_ICON ${CMAKE_SOURCE_DIR}/src/resources/images/window_icon.png)
set(ORV_ICON_SIZES 16 22 24 32 48 64 128 256)
set(ORV_ICON_FOLDER ${CMAKE_BINARY_DIR}/icons/hicolor)
add_executable(iconsizes ${CMAKE_SOURCE_DIR}/tools/icons/IconSizes.cpp)
target_link_libraries(iconsizes PRIVATE orv_juce_gui orv_warnings)
set(ORV_ICON_FILES)
foreach(size ${ORV_ICON_SIZES})
    list(APPEND ORV_ICON_FILES ${ORV_ICON_FOLDER}/${size}x${size}/apps/${ORV_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${ORV_ICON_FILES}
    COMMAND iconsizes ${ORV_ICON} ${ORV_ICON_FOLDER} ${ORV_APP_ID} ${ORV_ICON_SIZES}
    DEPENDS iconsizes ${ORV_ICON}
    COMMENT "The program's icon in the sizes of the icon theme"
    VERBATIM)
add_custom_target(orv_icons ALL DEPENDS ${ORV_ICON_FILES})

configure_file(${CMAKE_SOURCE_DIR}/dist/${ORV_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/dist/${ORV_APP_ID}.metainfo.xml @ONLY)

install(TARGETS orv4 RUNTIME DESTINATION bin)
if(ORV_MANUAL_BUILT)
    install(FILES ${ORV_MANUAL} DESTINATION ${ORV_DATA_DESTINATION})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sim/data/ DESTINATION ${ORV_DATA_DESTINATION}/sim)
install(TARGETS optimiser_roomopt optimiser_lowopt optimiser_roomfit
        RUNTIME DESTINATION ${ORV_PROGRAMS_DESTINATION}/sim-tools/Korvan/Roomfit)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${ORV_APP_ID}.desktop DESTINATION share/applications)
install(DIRECTORY ${ORV_ICON_FOLDER} DESTINATION share/icons)
install(FILES ${CMAKE_BINARY_DIR}/dist/${ORV_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/dist/70-orv4.rules DESTINATION lib/udev/rules.d)

# The manual page and the changelog, compressed as Debian wants them (no name or time stamp in the
# gzip header, so that the same sources make the same package).
set(ORV_DIST_OUTPUT ${CMAKE_BINARY_DIR}/dist)
foreach(compressed orv4.1 changelog)
    add_custom_command(OUTPUT ${ORV_DIST_OUTPUT}/${compressed}.gz
        COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/dist/${compressed} > ${ORV_DIST_OUTPUT}/${compressed}.gz
        DEPENDS ${CMAKE_SOURCE_DIR}/dist/${compressed}
        COMMENT "Compressing dist/${compressed}")
endforeach()
add_custom_target(orv_dist_pages ALL DEPENDS ${ORV_DIST_OUTPUT}/orv4.1.gz ${ORV_DIST_OUTPUT}/changelog.gz)
install(FILES ${ORV_DIST_OUTPUT}/orv4.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${ORV_DIST_OUTPUT}/changelog.gz DESTINATION share/doc/orv4)

# The Debian package: orv4_<version>_<arch>.deb, installed below /usr. Its dependencies are the
# packages of the libraries the programs link (found by dpkg-shlibdeps), those of the X libraries
# JUCE loads when the window opens, and the default font; it recommends xdg-open (which opens the
# manual and web pages) and the fonts of the Chinese, Korean and Japanese texts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orv4)
set(CPACK_PACKAGE_VENDOR Korvan)
set(CPACK_PACKAGE_CONTACT "Korvan <support@korvan.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Set up, control and calibrate a network of active loudspeakers")
# The long description's lines stay below 80 characters (Debian's limit).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ORV4 finds the loudspeakers, subwoofers and digital interfaces on the KNet
bus through its USB adapter, shows them on a grid of the room and drives
their level, mute, dim, bass management and group presets from the screen,
the keyboard, a MIDI control surface and a PowerMate knob, and calibrates
them to the room.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.korvan.com")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-noto-cjk, fonts-droid-fallback, fonts-nanum, fonts-ipafont-gothic")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
