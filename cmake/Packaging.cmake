# What ships and how: the licence notices of every component the program carries, and
# the packages `cmake --build <dir> --target package` makes with CPack:
#   - a Debian package installing under /usr with a desktop entry, the icon, the .vdl
#     MIME type and the libraries it needs declared (dpkg-shlibdeps plus the web
#     engine's helper and the Qt platform plugins, which nothing links);
#   - a portable .tar.gz ("Vandrel/" with bin/, share/ and the "portable" marker) that
#     runs from any folder the user can write to and that the updater replaces in place.

# The notices: the npm packages the interface's bundle holds and the Debian packages of
# the libraries the program loads. The program looks for them beside itself, in
# ../share/vandrel/, in the build tree as where it is installed.
set(VANDREL_NOTICES ${CMAKE_BINARY_DIR}/share/vandrel/third-party-notices.json)
add_custom_command(
  OUTPUT ${VANDREL_NOTICES}
  COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/scripts/third-party-notices.mjs
          --packages ${CMAKE_BINARY_DIR}/ui/bundle-packages.json
          --binary $<TARGET_FILE:vandrel> --out ${VANDREL_NOTICES}
  DEPENDS vandrel ${CMAKE_BINARY_DIR}/ui/ui.rcc ${CMAKE_SOURCE_DIR}/scripts/third-party-notices.mjs
  COMMENT "Writing the third-party notices"
  VERBATIM)
add_custom_target(vandrel_notices ALL DEPENDS ${VANDREL_NOTICES})

include(GNUInstallDirs)
install(TARGETS vandrel vandrel-cli RUNTIME DESTINATION bin COMPONENT program)
install(FILES ${VANDREL_NOTICES} DESTINATION share/vandrel COMPONENT program)
set(desktop ${CMAKE_SOURCE_DIR}/assets/desktop)
install(FILES ${desktop}/com.quillfen.vandrel.desktop DESTINATION share/applications COMPONENT desktop)
install(FILES ${desktop}/com.quillfen.vandrel.xml DESTINATION share/mime/packages COMPONENT desktop)
install(FILES ${desktop}/com.quillfen.vandrel.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT desktop)
# The icon as PNG at the sizes menus and docks ask for, drawn from the SVG at build time.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_pngs)
foreach(size 16 32 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/share/icons/${size}/com.quillfen.vandrel.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${desktop}/com.quillfen.vandrel.svg
    DEPENDS ${desktop}/com.quillfen.vandrel.svg
    VERBATIM)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps COMPONENT desktop)
endforeach()
add_custom_target(vandrel_icons ALL DEPENDS ${icon_pngs})
install(FILES ${desktop}/portable DESTINATION . COMPONENT portable)

set(CPACK_PACKAGE_NAME vandrel)
set(CPACK_PACKAGE_VENDOR "Quillfen")
set(CPACK_PACKAGE_CONTACT "Quillfen <hello@quillfen.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debug symbols stay in the build tree: a stripped program is a fraction of the size.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, qt6-qpa-plugins, shared-mime-info, desktop-file-utils")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagingPerGenerator.cmake)
include(CPack)
