include(GNUInstallDirs)

install(TARGETS expedicao RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/sql/ DESTINATION ${CMAKE_INSTALL_DATADIR}/expedicao/sql
        FILES_MATCHING PATTERN "*.sql")
install(FILES ${PROJECT_SOURCE_DIR}/config/ConnectionDefs_ZER_OZ.ini
              ${PROJECT_SOURCE_DIR}/config/Expedicao.conf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/expedicao/exemplo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)

set(CPACK_PACKAGE_NAME expedicao)
set(CPACK_PACKAGE_VENDOR "expedicao")
set(CPACK_PACKAGE_CONTACT "expedicao <expedicao@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Dispatch desk: delivery lists from the sales database")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), qt6-qpa-plugins, libfbclient2 (>= 3.0)")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
