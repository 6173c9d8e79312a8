# What `cmake --install` puts under the prefix, and the Debian package CPack
# builds from it (scripts/package).
include(GNUInstallDirs)

# The date of this version: in the metainfo's release and the manual page.
set(QUILLON_RELEASE_DATE "2026-12-17")

install(TARGETS quillon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(UNIX AND NOT APPLE AND CMAKE_OBJCOPY)
  # The compiler's version note is of no use in an installed program.
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quillon\" COMMAND_ERROR_IS_FATAL ANY)")
endif()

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

  # The manual page and the Debian changelog, compressed as Debian wants
  # them: at the highest level, without a time stamp or name inside.
  configure_file(${PROJECT_SOURCE_DIR}/res/quillon.1.in ${PROJECT_BINARY_DIR}/res/quillon.1 @ONLY)
  set(doc_sources ${PROJECT_BINARY_DIR}/res/quillon.1 ${PROJECT_SOURCE_DIR}/res/debian/changelog)
  set(doc_outputs ${PROJECT_BINARY_DIR}/res/quillon.1.gz ${PROJECT_BINARY_DIR}/res/changelog.Debian.gz)
  foreach(source output IN ZIP_LISTS doc_sources doc_outputs)
    add_custom_command(OUTPUT ${output}
      COMMAND gzip -9nc ${source} > ${output}
      DEPENDS ${source}
      COMMENT "Compressing ${output}")
  endforeach()
  add_custom_target(quillon_docs DEPENDS ${doc_outputs})
  # Built with the program, so that installing after building it finds them.
  add_dependencies(quillon quillon_docs)
  install(FILES ${PROJECT_BINARY_DIR}/res/quillon.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/res/debian/copyright ${PROJECT_BINARY_DIR}/res/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillon)
  install(FILES ${PROJECT_SOURCE_DIR}/res/debian/quillon.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quillon)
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
# The first Debian packaging of each upstream version: 1.0.1-1, whose entry
# heads res/debian/changelog.
set(QUILLON_DEB_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUILLON_DEB_RELEASE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The libraries come from the binary itself (dpkg-shlibdeps); the font is
# what draws the Chinese texts of the window, and the translations give Qt's
# own texts (standard buttons, file dialogs) in Chinese.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(QUILLON_EMBED_QT_TRANSLATIONS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, qt6-translations-l10n")
endif()
include(CPack)
