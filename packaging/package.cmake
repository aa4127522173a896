# `make deb`: the Debian package, made by CPack from the install rules, so it
# holds exactly what `make install` installs under /usr. Its dependencies are
# read from the programs by dpkg-shlibdeps; its version is the door's.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(VANTRELL_MAINTAINER "Vantrell developers <vantrell@example.org>"
    CACHE STRING "The package's maintainer")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VANTRELL_MAINTAINER})
# The changelog Debian asks of every package: one entry for the version
# built, dated by SOURCE_DATE_EPOCH when set (a reproducible build) or today.
string(TIMESTAMP VANTRELL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
                   COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/changelog
                   DEPENDS ${CMAKE_BINARY_DIR}/changelog VERBATIM)
add_custom_target(vantrell_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
add_dependencies(vantrell_programs vantrell_changelog)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${VANTRELL_DOC_DIR})

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door keeping a shared list of BBSes")
set(CPACK_PACKAGE_DESCRIPTION
    "Vantrell is a door for bulletin board systems on Linux: the program a BBS
starts for one caller on one node. It keeps one list of BBSes shared by all
nodes, which callers page through, search and add to through a full-screen
form; a new board can be announced in the BBS's Hudson or JAM message base.
It reads DOOR.SYS or DOOR32.SYS, talks to the caller over standard input and
output, a serial line, a pty, an inherited socket or TCP, mirrors the session
on the sysop's screen and hands control back with an exit code.
.
The package also holds vantrell-list, the sysop's tool to check, repair,
edit, export and import the list, and vantrell-spy, a viewer of a running
node's screen. Example node files are in /usr/share/doc/vantrell/examples.")
include(CPack)
