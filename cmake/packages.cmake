# What `cmake --install` puts where, and the two packages made from it:
# `cpack -G DEB` on Linux makes quenlark_VERSION_ARCH.deb, `cpack -G ZIP` in
# the Windows build makes quenlark-VERSION-win64.zip (one folder: the .exe,
# plain-text readme, licence and manual, and the example board).

set(QUENLARK_MAINTAINER "Quenlark developers <maintainers@quenlark.org>"
  CACHE STRING "The packages' maintainer: a name and a mail address")
set(QUENLARK_EXAMPLE_FILES
  examples/board/quenlark.cfg examples/board/doors.cfg examples/board/CALLER.LOG)
set(QUENLARK_PACKAGE_FILES ${PROJECT_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${QUENLARK_PACKAGE_FILES})

if(WIN32)
  # The zip's folder: everything side by side, the board beneath.
  set(QUENLARK_EXAMPLES_DIR examples/board)
  install(TARGETS quenlark RUNTIME DESTINATION .)

  # The texts a Windows sysop reads, made in the build with CR LF line ends.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  find_program(QUENLARK_GROFF groff REQUIRED)
  set(QUENLARK_WINDOWS_TEXTS
    ${QUENLARK_PACKAGE_FILES}/README.txt
    ${QUENLARK_PACKAGE_FILES}/LICENSE.txt
    ${QUENLARK_PACKAGE_FILES}/MANUAL.txt)
  add_custom_command(OUTPUT ${QUENLARK_PACKAGE_FILES}/README.txt
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/readme_text.py
      ${QUENLARK_PACKAGE_FILES}/README.txt ${PROJECT_SOURCE_DIR}/README.md
      ${PROJECT_SOURCE_DIR}/docs/install.md ${PROJECT_VERSION}
    DEPENDS packaging/readme_text.py README.md docs/install.md
    VERBATIM
    COMMENT "README.txt for the Windows zip")
  add_custom_command(OUTPUT ${QUENLARK_PACKAGE_FILES}/LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -DQUENLARK_TEXT_SOURCE=${PROJECT_SOURCE_DIR}/LICENSE
      -DQUENLARK_TEXT_OUTPUT=${QUENLARK_PACKAGE_FILES}/LICENSE.txt
      -P ${PROJECT_SOURCE_DIR}/cmake/crlf_text.cmake
    DEPENDS LICENSE cmake/crlf_text.cmake
    VERBATIM
    COMMENT "LICENSE.txt for the Windows zip")
  add_custom_command(OUTPUT ${QUENLARK_PACKAGE_FILES}/MANUAL.txt
    COMMAND ${CMAKE_COMMAND} -DQUENLARK_MANUAL_SOURCE=${PROJECT_SOURCE_DIR}/man/quenlark.1
      -DQUENLARK_MANUAL_OUTPUT=${QUENLARK_PACKAGE_FILES}/quenlark.1
      -DQUENLARK_EXAMPLE_BOARD=${QUENLARK_EXAMPLES_DIR} -DQUENLARK_MANUAL_SYSTEM=windows
      -DQUENLARK_MANUAL_TEXT=${QUENLARK_PACKAGE_FILES}/MANUAL.txt
      -P ${PROJECT_SOURCE_DIR}/cmake/manual_page.cmake
    DEPENDS man/quenlark.1 cmake/manual_page.cmake
    VERBATIM
    COMMENT "MANUAL.txt for the Windows zip")
  add_custom_target(quenlark_windows_texts ALL DEPENDS ${QUENLARK_WINDOWS_TEXTS})
  install(FILES ${QUENLARK_WINDOWS_TEXTS} DESTINATION .)
else()
  include(GNUInstallDirs)
  set(QUENLARK_EXAMPLES_DIR ${CMAKE_INSTALL_DOCDIR}/examples/board)
  install(TARGETS quenlark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The manual page names the example board under the prefix of the install
  # being made (known only then: `--prefix`, or /usr for the package).
  install(CODE "
    set(QUENLARK_MANUAL_SOURCE \"${PROJECT_SOURCE_DIR}/man/quenlark.1\")
    set(QUENLARK_MANUAL_OUTPUT \"${QUENLARK_PACKAGE_FILES}/quenlark.1\")
    set(QUENLARK_EXAMPLE_BOARD \"\${CMAKE_INSTALL_PREFIX}/${QUENLARK_EXAMPLES_DIR}\")
    set(QUENLARK_MANUAL_GZIP ON)
    include(\"${PROJECT_SOURCE_DIR}/cmake/manual_page.cmake\")
    file(INSTALL \"${QUENLARK_PACKAGE_FILES}/quenlark.1.gz\"
      DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\")
  ")

  # The licence in Debian's machine-readable copyright format and the
  # changelog, compressed as Debian keeps it: the Debian source package's own
  # files. The copyright file must carry LICENSE's terms word for word.
  file(READ LICENSE QUENLARK_LICENSE)
  string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" QUENLARK_LICENSE_TERMS
    "${QUENLARK_LICENSE}")
  string(REGEX REPLACE "\n+$" "" QUENLARK_LICENSE_TERMS "${QUENLARK_LICENSE_TERMS}")
  string(REPLACE "\n\n" "\n.\n" QUENLARK_LICENSE_TERMS "${QUENLARK_LICENSE_TERMS}")
  string(REPLACE "\n" "\n " QUENLARK_LICENSE_TERMS " ${QUENLARK_LICENSE_TERMS}")
  file(READ debian/copyright QUENLARK_COPYRIGHT)
  string(FIND "${QUENLARK_COPYRIGHT}" "\nLicense: Expat\n${QUENLARK_LICENSE_TERMS}\n"
    QUENLARK_TERMS_AT)
  if(QUENLARK_TERMS_AT EQUAL -1)
    message(FATAL_ERROR "debian/copyright does not hold LICENSE's terms as its Expat licence")
  endif()
  file(STRINGS debian/changelog QUENLARK_CHANGELOG_TOP LIMIT_COUNT 1)
  if(NOT QUENLARK_CHANGELOG_TOP MATCHES "^quenlark \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "debian/changelog does not begin with version "
      "${PROJECT_VERSION}: ${QUENLARK_CHANGELOG_TOP}")
  endif()
  add_custom_command(OUTPUT ${QUENLARK_PACKAGE_FILES}/changelog.gz
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/debian/changelog
      > ${QUENLARK_PACKAGE_FILES}/changelog.gz
    DEPENDS debian/changelog
    COMMENT "changelog.gz")
  add_custom_target(quenlark_changelog ALL DEPENDS ${QUENLARK_PACKAGE_FILES}/changelog.gz)
  install(FILES debian/copyright ${QUENLARK_PACKAGE_FILES}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The example board, with the folder its bulletins go to: the run does not
# make that folder, so it comes with a note saying what lands there.
install(FILES ${QUENLARK_EXAMPLE_FILES} DESTINATION ${QUENLARK_EXAMPLES_DIR})
install(FILES examples/board/out/README.txt DESTINATION ${QUENLARK_EXAMPLES_DIR}/out)

# ---- Packages ----
set(CPACK_PACKAGE_NAME quenlark)
set(CPACK_PACKAGE_VENDOR "The Quenlark developers")
set(CPACK_PACKAGE_CONTACT "${QUENLARK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "door usage bulletins for a BBS, made from its caller log")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_FILE_NAME quenlark-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  # Stripped as dh_strip strips a Debian package's programs: the symbols and
  # also the compilers' .comment and .note sections go.
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_strip.cmake)
  set(CPACK_QUENLARK_STRIP ${CMAKE_STRIP})
  set(CPACK_QUENLARK_PROGRAM ${CMAKE_INSTALL_BINDIR}/quenlark)
  # Installed under /usr; the prefix the install step sees is /usr too, so
  # the manual names /usr/share/doc/quenlark.
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_INSTALL_PREFIX /usr)
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUENLARK_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The extended description, after the summary as its synopsis: lines of at
  # most 79 characters, as Debian's tools show them.
  string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quenlark reads a bulletin board system's caller log once, counts for every"
    "door the log lines that name it, takes the report period from the first"
    "and the last log-off, and writes two bulletin screens for the board to"
    "show its callers: a code page 437 one with box drawing and an ANSI colour"
    "one. It is meant to run unattended from the board's nightly event.")
  find_program(QUENLARK_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(QUENLARK_DPKG_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1")
  endif()
  # A cross-built package is for the target, not for the machine that made it.
  if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  endif()
endif()
include(CPack)
