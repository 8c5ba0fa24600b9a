# Install rules and the Debian package.
#
# Installed, the program is started by a launcher on the PATH (bin/pelkano) that gives
# every user a program folder of their own; the executable itself lives in the program's
# private folder (libexec/pelkano), its help and shared files in share/pelkano. The
# unattended run (bin/pelkano-run) goes through the same launcher, so that it works on the
# same program folder.

include(GNUInstallDirs)

set(PELKANO_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/pelkano)
set(PELKANO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/pelkano)
set(PELKANO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/pelkano)

# The launcher finds the program relative to itself, so that the installed tree can be
# moved (or unpacked anywhere) as a whole.
file(RELATIVE_PATH PELKANO_BIN_TO_PROGRAMS ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${PELKANO_PROGRAM_DIR})
file(RELATIVE_PATH PELKANO_BIN_TO_DATA ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${PELKANO_DATA_DIR})
configure_file(packaging/pelkano-launcher.sh.in ${CMAKE_BINARY_DIR}/packaging/pelkano @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                WORLD_EXECUTE)
configure_file(packaging/pelkano.1.in ${CMAKE_BINARY_DIR}/packaging/pelkano.1 @ONLY)
configure_file(packaging/pelkano-run.1.in ${CMAKE_BINARY_DIR}/packaging/pelkano-run.1 @ONLY)
configure_file(packaging/org.pelkano.pelkano.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/org.pelkano.pelkano.metainfo.xml @ONLY)

# Manual pages are installed compressed; -n keeps the archive free of times and names,
# so that the package is the same from one build to the next.
foreach(page IN ITEMS pelkano pelkano-run)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz
    COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/${page}.1 > ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/${page}.1
    VERBATIM)
endforeach()
add_custom_target(pelkano_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/pelkano.1.gz
                                             ${CMAKE_BINARY_DIR}/packaging/pelkano-run.1.gz)

# Every executable of the program goes to the program's private folder, with a copy of
# the launcher of the same name on the PATH.
install(TARGETS pelkano pelkano-run RUNTIME DESTINATION ${PELKANO_PROGRAM_DIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/pelkano DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/pelkano DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME pelkano-run)
install(FILES ${CMAKE_BINARY_DIR}/PELKANO.HLP DESTINATION ${PELKANO_DATA_DIR})
install(FILES packaging/pelkano.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/org.pelkano.pelkano.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
  install(FILES resources/icons/pelkano-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME pelkano.png)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/packaging/pelkano.1.gz ${CMAKE_BINARY_DIR}/packaging/pelkano-run.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/pelkano-run@.service packaging/pelkano-run@.timer
        DESTINATION ${PELKANO_DOC_DIR}/examples)
install(FILES LICENSE DESTINATION ${PELKANO_DOC_DIR} RENAME copyright)
install(FILES README.md DESTINATION ${PELKANO_DOC_DIR})

# The Debian package (make deb). Its dependencies are worked out by dpkg-shlibdeps from
# the libraries the executable links; the windowing plugins Qt loads at run time are
# not linked, so their package is named here (libqt6gui6 only recommends it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelkano)
set(CPACK_PACKAGE_VERSION ${PELKANO_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pelkano authors")
set(CPACK_PACKAGE_CONTACT "The Pelkano authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "backup utility with named backup procedures")
set(CPACK_PACKAGE_DESCRIPTION
    "Pelkano saves folders into a backup directory through named backup procedures: each names\n"
    "a destination directory and a list of source directories, with or without their\n"
    "sub-directories, all files or only those modified since the last backup.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
include(CPack)

# The installed files pass their validators; the package installs for a user as it should.
if(BUILD_TESTING)
  add_test(NAME InstallDesktopFileValid COMMAND desktop-file-validate ${CMAKE_SOURCE_DIR}/packaging/pelkano.desktop)
  add_test(NAME InstallMetainfoValid
           COMMAND appstreamcli validate --no-net ${CMAKE_BINARY_DIR}/packaging/org.pelkano.pelkano.metainfo.xml)
  foreach(page IN ITEMS pelkano pelkano-run)
    add_test(NAME InstallManualPageClean_${page}
             COMMAND sh -c "! MANWIDTH=80 man --warnings -E UTF-8 -l \"$0\" 2>&1 >/dev/null | grep ."
                     ${CMAKE_BINARY_DIR}/packaging/${page}.1)
  endforeach()
  # The example units pass systemd's own check, where systemd is there.
  find_program(PELKANO_SYSTEMD_ANALYZE systemd-analyze)
  if(PELKANO_SYSTEMD_ANALYZE)
    add_test(NAME InstallExampleUnitsValid
             COMMAND ${CMAKE_SOURCE_DIR}/tests/install/units-test.sh ${PELKANO_SYSTEMD_ANALYZE}
                     ${CMAKE_SOURCE_DIR}/packaging/pelkano-run@.service ${CMAKE_SOURCE_DIR}/packaging/pelkano-run@.timer)
  endif()
  add_test(NAME InstallPackagePerUser COMMAND ${CMAKE_SOURCE_DIR}/tests/install/package-test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(InstallPackagePerUser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
endif()
