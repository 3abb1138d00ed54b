# `cmake --install` and the Debian package (`cpack -G DEB` in the build folder).
#
# The installed layout: bin/ventaro, the Updater in libexec/ventaro/, the program's own files
# (Help/, Images/, History.rtf) in share/ventaro/, with the desktop entry, the AppStream
# metainfo, the hicolor icons and the man page. The program finds share/ventaro/ relative to
# its own folder, so the tree can be installed under any prefix (or DESTDIR).
include(GNUInstallDirs)

set(VENTARO_APP_ID example.kestrion.Ventaro)
set(VENTARO_LINUX_ASSETS ${PROJECT_SOURCE_DIR}/assets/linux)

file(RELATIVE_PATH VENTARO_SHARE_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/ventaro)
target_compile_definitions(ventaro PRIVATE VENTARO_SHARE_FROM_BIN="${VENTARO_SHARE_FROM_BIN}")

install(TARGETS ventaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET Updater)
  install(TARGETS Updater RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/ventaro)
endif()

set(VENTARO_SHARE ${CMAKE_INSTALL_DATADIR}/ventaro)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/Help ${PROJECT_SOURCE_DIR}/assets/Images
        DESTINATION ${VENTARO_SHARE})
install(FILES ${PROJECT_SOURCE_DIR}/assets/History.rtf DESTINATION ${VENTARO_SHARE})

install(FILES ${VENTARO_LINUX_ASSETS}/${VENTARO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VENTARO_LINUX_ASSETS}/${VENTARO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VENTARO_LINUX_ASSETS}/icons/ventaro.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VENTARO_APP_ID}.svg)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${VENTARO_LINUX_ASSETS}/icons/ventaro-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${VENTARO_APP_ID}.png)
endforeach()

# Man pages are installed compressed, without a time stamp in the gzip header.
set(VENTARO_MAN_GZ ${CMAKE_BINARY_DIR}/ventaro.1.gz)
add_custom_command(OUTPUT ${VENTARO_MAN_GZ}
  COMMAND gzip -9 -n -c ${VENTARO_LINUX_ASSETS}/ventaro.1 > ${VENTARO_MAN_GZ}
  DEPENDS ${VENTARO_LINUX_ASSETS}/ventaro.1 VERBATIM)
add_custom_target(ventaro_man ALL DEPENDS ${VENTARO_MAN_GZ})
install(FILES ${VENTARO_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ventaro)
set(CPACK_PACKAGE_VENDOR Kestrion)
set(CPACK_PACKAGE_CONTACT "Kestrion <support@ventaro.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://www.kestrion.example/ventaro/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "client manager for salespeople")
set(CPACK_PACKAGE_DESCRIPTION
    "Ventaro keeps a salesperson's clients in one list, each with its contacts, phone\n"
    "numbers, e-mail address, notes, a follow-up flag, date and next action, and a history\n"
    "of the calls, meetings, e-mails and notes logged. It scans for follow-ups that are\n"
    "due, prints reports with a preview, hands e-mail to the desktop mail client, imports\n"
    "contacts from vCard and CSV files, exports CSV and vCard files, puts the follow-ups\n"
    "in a calendar (iCalendar) with reminders, keeps deleted clients in a trash to bring\n"
    "them back, and makes zip backups.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries from dpkg-shlibdeps; beside them the Qt platform plugins (the window system),
# xdg-utils (mail client and browser hand-over) and fonts with the metrics the forms expect.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
