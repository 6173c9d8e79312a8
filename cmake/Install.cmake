# What `cmake --install` puts under the prefix, and the Debian package CPack
# builds from it (scripts/package).
include(GNUInstallDirs)

install(TARGETS quillon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(UNIX AND NOT APPLE)
  configure_file(${PROJECT_SOURCE_DIR}/res/quillon.desktop.in
    ${PROJECT_BINARY_DIR}/res/${QUILLON_APP_ID}.desktop @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/res/quillon.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/res/${QUILLON_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/res/${QUILLON_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_BINARY_DIR}/res/${QUILLON_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/res/icons/hicolor/${size}x${size}/quillon.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${QUILLON_APP_ID}.png)
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VENDOR "Quillon developers")
set(CPACK_PACKAGE_CONTACT "Quillon developers <quillon@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial-port terminal with a Chinese user interface")
set(CPACK_PACKAGE_DESCRIPTION
  "Quillon opens one serial port with the line settings you choose, shows the\n"
  "received bytes as text and writes the strings you type to the port, each\n"
  "optionally followed by a carriage return. Strings sent are kept in a send\n"
  "history. The user interface is in Simplified Chinese.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The libraries come from the binary itself (dpkg-shlibdeps); the font is
# what draws the Chinese texts of the window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
include(CPack)
