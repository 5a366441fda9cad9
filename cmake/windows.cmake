# The Windows installation: the program with the Qt libraries and plugins it
# needs (windeployqt), the database scripts and the sample settings, in one
# NSIS installer. The desk's fixed root C:\ZER_OZ, the client library and the
# settings files are set up as README.md ("Windows") says.

install(DIRECTORY ${PROJECT_SOURCE_DIR}/sql/ DESTINATION sql FILES_MATCHING PATTERN "*.sql")
install(FILES ${PROJECT_SOURCE_DIR}/config/ConnectionDefs_ZER_OZ.ini
              ${PROJECT_SOURCE_DIR}/config/Expedicao.conf
        DESTINATION exemplo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION doc)

# windeployqt copies beside the installed program the Qt libraries, the
# platform plugin and the compiler's run-time libraries it links.
get_target_property(qmake_location Qt6::qmake IMPORTED_LOCATION)
get_filename_component(qt_bin_dir "${qmake_location}" DIRECTORY)
find_program(WINDEPLOYQT windeployqt HINTS "${qt_bin_dir}" REQUIRED)
install(CODE "
  execute_process(
    COMMAND \"${WINDEPLOYQT}\" --release --no-translations --no-system-d3d-compiler
            --no-opengl-sw \"\${CMAKE_INSTALL_PREFIX}/bin/expedicao.exe\"
    RESULT_VARIABLE deployed)
  if(NOT deployed EQUAL 0)
    message(FATAL_ERROR \"windeployqt failed: \${deployed}\")
  endif()
")

set(CPACK_PACKAGE_INSTALL_DIRECTORY "Expedicao")
set(CPACK_NSIS_DISPLAY_NAME "Expedição")
set(CPACK_NSIS_PACKAGE_NAME "Expedição ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/packaging/icons/expedicao.ico")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\expedicao.exe")
set(CPACK_NSIS_CONTACT "${EXPEDICAO_MANTENEDOR}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_PACKAGE_EXECUTABLES expedicao "Expedição")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
