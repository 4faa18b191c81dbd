# Debian packages through CPack (cpack -G DEB in the build folder), one per
# install component (cmake/install.cmake):
#   libinkband0     the shared library, named after its soname
#   libinkband-dev  headers, the static page library, pkg-config and CMake files
#   inkband         the tool, the CUPS filter, the PPDs, the printer
#                   application and its systemd unit, the manual pages
# Each carries a copyright file and a compressed changelog under
# share/doc/<package>, installed only for the packages (EXCLUDE_FROM_ALL:
# a plain `cmake --install` leaves them out). The Windows archive is made
# by cmake/windows_package.cmake.
if(WIN32 OR CMAKE_CROSSCOMPILING)
  return()
endif()

set(INKBAND_MAINTAINER "inkband developers <inkband@users.noreply.example.org>")
set(INKBAND_DEB_COMPONENTS libinkband0 libinkband-dev inkband)

# The changelog, compressed without a name or time stamp.
set(INKBAND_DEB_DOC_DIR ${CMAKE_CURRENT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/changelog.in ${INKBAND_DEB_DOC_DIR}/changelog @ONLY)
find_program(INKBAND_GZIP gzip)
if(INKBAND_GZIP)
  execute_process(COMMAND ${INKBAND_GZIP} -9nf ${INKBAND_DEB_DOC_DIR}/changelog)
endif()
foreach(component IN LISTS INKBAND_DEB_COMPONENTS)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/copyright ${INKBAND_DEB_DOC_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${component} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# CPack indents the description's lines after the first itself.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME inkband)
set(CPACK_PACKAGE_VENDOR "inkband developers")
set(CPACK_PACKAGE_CONTACT "${INKBAND_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL ${INKBAND_DEB_COMPONENTS})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${INKBAND_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_LIBINKBAND0_PACKAGE_NAME libinkband0)
set(CPACK_DEBIAN_LIBINKBAND0_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBINKBAND0_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_COMPONENT_LIBINKBAND0_DESCRIPTION "output stage of an inkjet printer driver
The shared library behind the inkband printer driver: ten C entry points
that take a page one raster line at a time, choose the ink set and plane
depths, compress the rows, gather them into bands and hand back the
printer command stream.")

set(CPACK_DEBIAN_LIBINKBAND-DEV_PACKAGE_NAME libinkband-dev)
set(CPACK_DEBIAN_LIBINKBAND-DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_LIBINKBAND-DEV_DEPENDS libinkband0)
set(CPACK_COMPONENT_LIBINKBAND-DEV_DESCRIPTION "output stage of an inkjet printer driver (development files)
Headers of the inkband library (inkband.h, inkband_page.h), the static
page format library, and the pkg-config and CMake files to build against
them.")

set(CPACK_DEBIAN_INKBAND_PACKAGE_NAME inkband)
set(CPACK_DEBIAN_INKBAND_PACKAGE_SECTION utils)
# The filter chain of a CUPS queue renders with cups-filters and Ghostscript.
set(CPACK_DEBIAN_INKBAND_PACKAGE_DEPENDS "cups-filters, ghostscript")
# The tool, the filter and the printer application run on libinkband.so.0
# of the libinkband0 package:
# the component dependency names it, and dpkg-shlibdeps finds the library in
# the build tree while working out the other libraries.
set(CPACK_COMPONENT_INKBAND_DEPENDS libinkband0)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_COMPONENT_INKBAND_DESCRIPTION "inkjet printer driver: tool, CUPS filter and PPDs, printer application
The inkband command-line tool prints images as printer command streams and
checks and previews such streams. The CUPS filter rastertoinkband and the
PPDs of the printer models let a CUPS queue print to the printer. The
printer application inkband-printer-app is an IPP Everywhere printer in
front of it, for driverless clients.")

include(CPack)

# Builds the packages into a folder of the test's own and runs lintian; in
# the builds that make the tool, whose package it checks.
if(INKBAND_BUILD_TESTS AND TARGET inkband_cli)
  string(REPLACE ";" "," INKBAND_PPD_LIST "${INKBAND_PPD_NAMES}")
  add_test(NAME debian_packages
    COMMAND ${CMAKE_COMMAND}
      -DCPACK=${CMAKE_CPACK_COMMAND}
      -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/package-test
      -DVERSION=${PROJECT_VERSION}
      -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
      -DDATADIR=${CMAKE_INSTALL_DATADIR}
      -DMANDIR=${CMAKE_INSTALL_MANDIR}
      -DEXPECT_FILTER=$<TARGET_EXISTS:rastertoinkband>
      -DEXPECT_APP=$<TARGET_EXISTS:inkband_printer_app>
      -DEXPECT_PPDS=${INKBAND_PPD_LIST}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/package_test.cmake)
  set_tests_properties(debian_packages PROPERTIES LABELS package SKIP_REGULAR_EXPRESSION "SKIPPED: " TIMEOUT 600
    RUN_SERIAL ON)
endif()
