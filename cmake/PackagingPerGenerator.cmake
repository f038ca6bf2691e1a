# Read by CPack for each generator: the Debian package installs the program and its
# desktop files under /usr; the portable archive holds one "Vandrel" folder with the
# program and the marker that lets it update itself.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL program desktop)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENTS_ALL program portable)
  set(CPACK_PACKAGING_INSTALL_PREFIX /Vandrel)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_ARCHIVE_FILE_NAME "vandrel-${CPACK_PACKAGE_VERSION}-portable")
endif()
