include(GNUInstallDirs)

# Whoever builds the package answers for it: Debian's tools want a real
# address here.
set(EXPEDICAO_MANTENEDOR "Suporte da Expedição <suporte.expedicao@zer-oz.com.br>"
    CACHE STRING "Maintainer of the package: name and e-mail address")

install(TARGETS expedicao RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
else()
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/sql/ DESTINATION ${CMAKE_INSTALL_DATADIR}/expedicao/sql
          FILES_MATCHING PATTERN "*.sql")
  install(FILES ${PROJECT_SOURCE_DIR}/config/ConnectionDefs_ZER_OZ.ini
                ${PROJECT_SOURCE_DIR}/config/Expedicao.conf
          DESTINATION ${CMAKE_INSTALL_DATADIR}/expedicao/exemplo)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)

  # The desktop's entry, its icon and the manual page.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/expedicao.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/expedicao.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

  # Debian wants the manual page and the changelog compressed, without a
  # time stamp in the archive so that two builds give the same bytes.
  set(docs ${CMAKE_BINARY_DIR}/packaging)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/expedicao.1 ${docs}/expedicao.1 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${docs}/changelog @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright ${docs}/copyright @ONLY)
  find_program(GZIP gzip REQUIRED)
  add_custom_command(
    OUTPUT ${docs}/expedicao.1.gz ${docs}/changelog.gz
    COMMAND ${GZIP} -9nkf ${docs}/expedicao.1 ${docs}/changelog
    DEPENDS ${docs}/expedicao.1 ${docs}/changelog)
  add_custom_target(packaging_docs ALL DEPENDS ${docs}/expedicao.1.gz ${docs}/changelog.gz)
  install(FILES ${docs}/expedicao.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${docs}/changelog.gz ${docs}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME expedicao)
set(CPACK_PACKAGE_VENDOR "ZER_OZ")
set(CPACK_PACKAGE_CONTACT "${EXPEDICAO_MANTENEDOR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dispatch desk: delivery lists from the sales database")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR NSIS)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${EXPEDICAO_MANTENEDOR}")
  # The summary above is the synopsis; this is the extended description.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "For one salesperson and one dispatch date, expedicao copies the sales of
that date from the company's Firebird sales database into the
salesperson's tables of the delivery-list database, shows the clients
still to be served and the products of each sale, hands a sale to
another salesperson, and on loading completion releases the list and
publishes the clients' open invoices.
.
The program runs full screen at the dispatch desk and speaks Portuguese.")
  # The Qt libraries come from shlibdeps; the platform plugins and the
  # client library are loaded at run time, where it cannot see them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libfbclient2 (>= 3.0)")
  # Qt's own dialogs (the print dialog) in Portuguese; without it they speak
  # English and the rest of the program is unchanged.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
  # Files written by the install rules keep the modes Debian expects.
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
include(CPack)
