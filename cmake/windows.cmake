# The Windows installation: the program with the Qt libraries and plugins it
# needs, the database scripts and the sample settings, in one NSIS installer.
# The desk's fixed root C:\ZER_OZ, the client library and the settings files
# are set up as README.md ("Windows") says.

install(DIRECTORY ${PROJECT_SOURCE_DIR}/sql/ DESTINATION sql FILES_MATCHING PATTERN "*.sql")
install(FILES ${PROJECT_SOURCE_DIR}/config/windows/ConnectionDefs_ZER_OZ.ini
              ${PROJECT_SOURCE_DIR}/config/windows/Expedicao.conf
        DESTINATION exemplo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION doc)

# Firebird's client, built from Debian's source by scripts/build-windows,
# with its licence texts. The installer keeps it in its own folder and puts
# a copy where the program loads it, C:\ZER_OZ\Firebird\WOW64, which it
# creates; a reinstall or an update replaces that copy.
set(EXPEDICAO_FBCLIENT_DIR "" CACHE PATH "A folder with fbclient.dll and its licence texts")
if(EXPEDICAO_FBCLIENT_DIR)
  set(fbclient_files fbclient.dll IDPLicense.txt IPLicense.txt libtommath-LICENSE.txt)
  foreach(file ${fbclient_files})
    if(NOT EXISTS "${EXPEDICAO_FBCLIENT_DIR}/${file}")
      message(FATAL_ERROR "EXPEDICAO_FBCLIENT_DIR has no ${file}")
    endif()
    install(FILES "${EXPEDICAO_FBCLIENT_DIR}/${file}" DESTINATION firebird)
  endforeach()
  set(client_folder "C:\\ZER_OZ\\Firebird\\WOW64")
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "CreateDirectory '${client_folder}'")
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "")
  foreach(file ${fbclient_files})
    string(APPEND CPACK_NSIS_EXTRA_INSTALL_COMMANDS
           "\n  CopyFiles /SILENT '$INSTDIR\\firebird\\${file}' '${client_folder}'")
    string(APPEND CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "\n  Delete '${client_folder}\\${file}'")
  endforeach()
  # Only when nothing else was left there (the operators' files live beside it).
  string(APPEND CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "\n  RMDir '${client_folder}'")
endif()

# Beside the installed program go the Qt libraries, the platform plugin (it
# cannot start without one), the style plugin that gives the native look and
# the compiler's run-time libraries. On Windows windeployqt finds them; a
# Qt cross-compiled on Linux has no windeployqt, and the same files are found
# by reading the libraries each file imports (objdump) in Qt's and the cross
# compiler's folders.
find_program(WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" NO_CACHE)
if(WINDEPLOYQT AND CMAKE_HOST_WIN32)
  install(CODE "
    execute_process(
      COMMAND \"${WINDEPLOYQT}\" --release --no-translations --no-system-d3d-compiler
              --no-opengl-sw \"\${CMAKE_INSTALL_PREFIX}/bin/expedicao.exe\"
      RESULT_VARIABLE deployed)
    if(NOT deployed EQUAL 0)
      message(FATAL_ERROR \"windeployqt failed: \${deployed}\")
    endif()
  ")
else()
  set(plugins)
  foreach(plugin platforms:QWindowsIntegrationPlugin styles:QWindowsVistaStylePlugin)
    string(REPLACE ":" ";" plugin "${plugin}")
    list(GET plugin 0 folder)
    list(GET plugin 1 target)
    if(NOT TARGET Qt6::${target})
      message(FATAL_ERROR "The Windows Qt has no plugin ${target}")
    endif()
    install(FILES $<TARGET_FILE:Qt6::${target}> DESTINATION bin/${folder})
    list(APPEND plugins "bin/${folder}/$<TARGET_FILE_NAME:Qt6::${target}>")
  endforeach()

  # Where the cross compiler keeps libstdc++, libgcc and winpthread.
  set(runtime_dirs "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${found}")
      get_filename_component(found "${found}" DIRECTORY)
      list(APPEND runtime_dirs "${found}")
    endif()
  endforeach()
  list(APPEND runtime_dirs "${CMAKE_FIND_ROOT_PATH}/lib" "/usr/${CMAKE_CXX_COMPILER_TARGET}/lib")
  list(REMOVE_DUPLICATES runtime_dirs)
  find_program(PE_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)

  # CMake matches the imported names in lower case, which finds Qt6Core.dll
  # on no case-sensitive file system: the names it leaves unresolved are
  # looked up here regardless of case, and their own imports read in turn.
  install(CODE "
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${PE_OBJDUMP}\")
    set(candidates)
    foreach(dir ${runtime_dirs})
      file(GLOB found \"\${dir}/*.dll\")
      list(APPEND candidates \${found})
    endforeach()
    set(libraries)
    foreach(plugin ${plugins})
      list(APPEND libraries \"\${CMAKE_INSTALL_PREFIX}/\${plugin}\")
    endforeach()
    foreach(round RANGE 8)  # a library of a library of ...: a few rounds at most
      file(GET_RUNTIME_DEPENDENCIES
        EXECUTABLES \"\${CMAKE_INSTALL_PREFIX}/bin/expedicao.exe\"
        LIBRARIES \${libraries}
        DIRECTORIES ${runtime_dirs}
        RESOLVED_DEPENDENCIES_VAR resolved
        UNRESOLVED_DEPENDENCIES_VAR unresolved)
      set(added FALSE)
      foreach(name \${unresolved})
        string(TOLOWER \"\${name}\" name)
        foreach(candidate \${candidates})
          get_filename_component(candidate_name \"\${candidate}\" NAME)
          string(TOLOWER \"\${candidate_name}\" candidate_name)
          list(FIND libraries \"\${candidate}\" known)
          if(candidate_name STREQUAL name AND known EQUAL -1)
            list(APPEND libraries \"\${candidate}\")
            set(added TRUE)
          endif()
        endforeach()
      endforeach()
      if(NOT added)
        break()
      endif()
    endforeach()
    # What is found nowhere there is Windows' own (kernel32.dll, ...).
    foreach(dll \${resolved} \${libraries})
      get_filename_component(dir \"\${dll}\" DIRECTORY)
      if(NOT dir MATCHES \"^\${CMAKE_INSTALL_PREFIX}\")
        file(INSTALL \"\${dll}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/bin\")
      endif()
    endforeach()
  ")
endif()

# Qt's own dialogs (the print dialog) in the operator's language: Qt's
# translation of its own texts, in translations/ beside the program, where it
# looks first. A .qm file is the same on every platform: a Linux build
# machine takes it from Debian's Qt 6 translations of the same Qt version.
set(EXPEDICAO_QTBASE_PT_BR)
foreach(folder "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}" /usr/share/qt6/translations)
  if(NOT EXPEDICAO_QTBASE_PT_BR AND EXISTS "${folder}/qtbase_pt_BR.qm")
    set(EXPEDICAO_QTBASE_PT_BR "${folder}/qtbase_pt_BR.qm")
  endif()
endforeach()
if(NOT EXPEDICAO_QTBASE_PT_BR)
  message(FATAL_ERROR "qtbase_pt_BR.qm not found (Debian: qt6-translations-l10n)")
endif()
install(FILES "${EXPEDICAO_QTBASE_PT_BR}" DESTINATION bin/translations)

set(CPACK_PACKAGE_INSTALL_DIRECTORY "Expedicao")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME "Expedição")
set(CPACK_NSIS_PACKAGE_NAME "Expedição ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/packaging/icons/expedicao.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/packaging/icons/expedicao.ico")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\expedicao.exe")
set(CPACK_NSIS_CONTACT "${EXPEDICAO_MANTENEDOR}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_PACKAGE_EXECUTABLES expedicao "Expedição")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
# The script CPack writes is UTF-8 ("Expedição"); the installer is a 64-bit
# Unicode program (it installs into the 64-bit "Program Files" and registry),
# and its file properties carry the program's version.
set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS "-INPUTCHARSET UTF8")
# (NSIS quotes with ' too: CPack writes double quotes here unescaped.)
set(CPACK_NSIS_DEFINES "
  Target amd64-unicode
  VIProductVersion ${PROJECT_VERSION}.0
  VIFileVersion ${PROJECT_VERSION}.0
  VIAddVersionKey /LANG=0 ProductName 'Expedição'
  VIAddVersionKey /LANG=0 CompanyName 'ZER_OZ'
  VIAddVersionKey /LANG=0 FileDescription 'Instalador da Expedição'
  VIAddVersionKey /LANG=0 ProductVersion ${PROJECT_VERSION}
  VIAddVersionKey /LANG=0 FileVersion ${PROJECT_VERSION}
  VIAddVersionKey /LANG=0 LegalCopyright 'ZER_OZ'")
