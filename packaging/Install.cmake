# Install rules and the Debian package.
#
# Installed, the program is started by a launcher on the PATH (bin/pelkano) that gives
# every user a program folder of their own; the executables live in the program's private
# folder (libexec/pelkano), the help and shared files in share/pelkano. The unattended run
# (bin/pelkano-run) goes through the same launcher, so that it works on the same program
# folder.
#
# Each executable is built for one language. The package carries both: the English ones
# under their own names (pelkano, pelkano-run), the French ones with "-fr" (pelkano-fr,
# pelkano-run-fr), taken from a French build folder given as PELKANO_FRENCH_BUILD, and the
# help of each language (PELKANO.en.HLP, PELKANO.fr.HLP); the launcher chooses.

include(GNUInstallDirs)

set(PELKANO_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/pelkano)
set(PELKANO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/pelkano)
set(PELKANO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/pelkano)
set(PELKANO_DESKTOP_ID org.pelkano.pelkano)
set(PELKANO_PACKAGE_RELEASE 1)
set(PELKANO_MAINTAINER "The Pelkano authors <authors@pelkano.org>"
    CACHE STRING "The package's maintainer: a name and a contact address")
# The walkthrough's pictures (docs/screenshots) as the project's web site publishes them,
# for the AppStream entry.
set(PELKANO_SCREENSHOT_URL "https://pelkano.org/screenshots" CACHE STRING "Where docs/screenshots is published")

set(PELKANO_FRENCH_BUILD "" CACHE PATH "A French build folder whose programs the package carries beside these")
if(PELKANO_LANGUAGE STREQUAL "1")
  set(PELKANO_OWN_SUFFIX "")
  set(PELKANO_OWN_LANG en)
else()
  set(PELKANO_OWN_SUFFIX "-fr")
  set(PELKANO_OWN_LANG fr)
  if(PELKANO_FRENCH_BUILD)
    message(FATAL_ERROR "PELKANO_FRENCH_BUILD goes with an English build (PELKANO_LANGUAGE=1)")
  endif()
endif()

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
configure_file(packaging/changelog.Debian.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)

# Manual pages and the changelog are installed compressed; -n keeps the archive free of
# times and names, so that the package is the same from one build to the next.
foreach(file IN ITEMS pelkano.1 pelkano-run.1 changelog.Debian)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/packaging/${file}.gz
    COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/${file} > ${CMAKE_BINARY_DIR}/packaging/${file}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/${file}
    VERBATIM)
endforeach()
add_custom_target(pelkano_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/pelkano.1.gz
                                             ${CMAKE_BINARY_DIR}/packaging/pelkano-run.1.gz
                                             ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)

# Every executable of the program goes to the program's private folder under the name of
# its language, with a copy of the launcher of the English name on the PATH.
install(PROGRAMS $<TARGET_FILE:pelkano> DESTINATION ${PELKANO_PROGRAM_DIR} RENAME pelkano${PELKANO_OWN_SUFFIX})
install(PROGRAMS $<TARGET_FILE:pelkano-run> DESTINATION ${PELKANO_PROGRAM_DIR}
        RENAME pelkano-run${PELKANO_OWN_SUFFIX})
# pelkano-run's notification helper speaks no language: both runs start the one beside them.
install(PROGRAMS $<TARGET_FILE:pelkano-notify> DESTINATION ${PELKANO_PROGRAM_DIR})
install(FILES ${PELKANO_HELP_SOURCE} DESTINATION ${PELKANO_DATA_DIR} RENAME PELKANO.${PELKANO_OWN_LANG}.HLP)
set(PELKANO_INSTALLED_PROGRAMS pelkano${PELKANO_OWN_SUFFIX} pelkano-run${PELKANO_OWN_SUFFIX} pelkano-notify)
if(PELKANO_FRENCH_BUILD)
  install(PROGRAMS ${PELKANO_FRENCH_BUILD}/pelkano DESTINATION ${PELKANO_PROGRAM_DIR} RENAME pelkano-fr)
  install(PROGRAMS ${PELKANO_FRENCH_BUILD}/pelkano-run DESTINATION ${PELKANO_PROGRAM_DIR} RENAME pelkano-run-fr)
  install(FILES resources/help/PELKANO.fr.HLP DESTINATION ${PELKANO_DATA_DIR})
  list(APPEND PELKANO_INSTALLED_PROGRAMS pelkano-fr pelkano-run-fr)
endif()
# A stripped install (the package's) strips the executables as Debian's own packages are
# stripped, without the compiler's notes.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program IN ITEMS ${PELKANO_INSTALLED_PROGRAMS})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PELKANO_PROGRAM_DIR}/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/pelkano DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/pelkano DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME pelkano-run)
install(FILES packaging/${PELKANO_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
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
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${PELKANO_DOC_DIR})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pelkano)
install(FILES README.md DESTINATION ${PELKANO_DOC_DIR})

# The Debian package (make deb). Its dependencies are worked out by dpkg-shlibdeps from
# the libraries the executables link; the windowing plugins Qt loads at run time are
# not linked, so their package is named here (libqt6gui6 only recommends it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelkano)
set(CPACK_PACKAGE_VERSION ${PELKANO_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pelkano authors")
set(CPACK_PACKAGE_CONTACT "${PELKANO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "backup utility with named backup procedures")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Pelkano saves folders into a backup directory through named backup\n"
    "procedures: each names a destination directory and a list of source\n"
    "directories, with or without their sub-directories, all files or only those\n"
    "modified since the last backup. pelkano-run runs a procedure without any\n"
    "window, for cron or a systemd timer. The program speaks English and French,\n"
    "after the user's locale.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PELKANO_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
include(CPack)

# The installed files pass their validators; the package installs for a user as it should.
if(BUILD_TESTING)
  add_test(NAME InstallDesktopFileValid
           COMMAND desktop-file-validate ${CMAKE_SOURCE_DIR}/packaging/${PELKANO_DESKTOP_ID}.desktop)
  add_test(NAME InstallMetainfoValid
           COMMAND appstreamcli validate --no-net ${CMAKE_BINARY_DIR}/packaging/org.pelkano.pelkano.metainfo.xml)
  foreach(page IN ITEMS pelkano pelkano-run)
    add_test(NAME InstallManualPageClean_${page}
             COMMAND sh -c "! MANWIDTH=80 man --warnings -E UTF-8 -l \"$0\" 2>&1 >/dev/null | grep ."
                     ${CMAKE_BINARY_DIR}/packaging/${page}.1)
  endforeach()
  # The program's page sends the reader to pelkano-run(1), which restores and checks the
  # copies, in its text and in its SEE ALSO.
  add_test(NAME InstallManualPageSeeAlso
           COMMAND sh -c "page=$(MANWIDTH=80 man -E ascii -l \"$0\") && \
                          echo \"$page\" | tr -s ' ' | grep -q 'pelkano-run --restore' && \
                          echo \"$page\" | sed -n '/^SEE ALSO/,/^[A-Z]/p' | grep -q 'pelkano-run(1)'"
                   ${CMAKE_BINARY_DIR}/packaging/pelkano.1)
  # The example units pass systemd's own check, where systemd is there.
  find_program(PELKANO_SYSTEMD_ANALYZE systemd-analyze)
  if(PELKANO_SYSTEMD_ANALYZE)
    add_test(NAME InstallExampleUnitsValid
             COMMAND ${CMAKE_SOURCE_DIR}/tests/install/units-test.sh ${PELKANO_SYSTEMD_ANALYZE}
                     ${CMAKE_SOURCE_DIR}/packaging/pelkano-run@.service ${CMAKE_SOURCE_DIR}/packaging/pelkano-run@.timer)
  endif()
  add_test(NAME InstallPackagePerUser COMMAND ${CMAKE_SOURCE_DIR}/tests/install/package-test.sh ${CMAKE_BINARY_DIR}
                                                "${PELKANO_FRENCH_BUILD}")
  set_tests_properties(InstallPackagePerUser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240)
endif()
