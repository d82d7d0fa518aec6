# The Debian package (cpack -G DEB): morvil_1.0_<arch>.deb, installed under
# /usr, its dependencies found by dpkg-shlibdeps (dpkg-dev), with what
# Debian's policy asks of every package: the man page compressed, a
# copyright file and a changelog in the package's doc folder.
#
# The maintainer is MORVIL_MAINTAINER when the packager sets it ("Name
# <address>"); else, as Debian's own tools take it, DEBFULLNAME and
# DEBEMAIL (or NAME and EMAIL) from the environment; else the user who
# builds, at this host's name.
set(MORVIL_MAINTAINER "" CACHE STRING "The Debian package's maintainer, as in: Name <address>")
if(MORVIL_MAINTAINER)
  set(maintainer "${MORVIL_MAINTAINER}")
else()
  set(who "$ENV{DEBFULLNAME}")
  if(NOT who)
    set(who "$ENV{NAME}")
  endif()
  set(address "$ENV{DEBEMAIL}")
  if(NOT address)
    set(address "$ENV{EMAIL}")
  endif()
  if(NOT address OR NOT who)
    set(user "$ENV{USER}")
    if(NOT user)
      set(user "$ENV{LOGNAME}")
    endif()
    if(NOT user)
      execute_process(COMMAND id -un OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    cmake_host_system_information(RESULT host QUERY FQDN)
    if(NOT address)
      set(address "${user}@${host}")
    endif()
    if(NOT who)
      set(who "${user}")
    endif()
    message(STATUS "The Debian package's maintainer is ${who} <${address}>: set MORVIL_MAINTAINER, "
                   "or DEBFULLNAME and DEBEMAIL, to name another")
  endif()
  set(maintainer "${who} <${address}>")
endif()

set(packaging ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${packaging})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/morvil.1)
find_program(GZIP gzip REQUIRED)
# gzip -n: no name or time in the header, so that the same page gives the
# same bytes.
execute_process(COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/doc/morvil.1 OUTPUT_FILE ${packaging}/morvil.1.gz)
string(TIMESTAMP released "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP year "%Y" UTC)
file(WRITE ${packaging}/changelog "morvil (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${maintainer}  ${released}
")
execute_process(COMMAND ${GZIP} -9n -c ${packaging}/changelog OUTPUT_FILE ${packaging}/changelog.gz)
file(WRITE ${packaging}/copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: morvil
Upstream-Contact: ${maintainer}

Files: *
Copyright: ${year} The Morvil project
License: no-licence-granted
 The Morvil project has published no licence for Morvil. Until it does, it
 keeps every right the law gives an author; ask the Upstream-Contact above
 before you copy or pass on this package.
")

install(FILES ${packaging}/morvil.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging}/copyright ${packaging}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
