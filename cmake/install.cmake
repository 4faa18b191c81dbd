# Installation rules: header, library, tool, pkg-config file and CMake package.
#
# `cmake --install` puts in place the public pieces only:
#   include/inkband.h, include/inkband_page.h, include/inkband_pipeline.h
#   the shared library (lib/libinkband.so*; on Windows bin/inkband.dll and
#     its import library)
#   lib/libinkband_page.a, the page format (inkband_page.h)
#   lib/libinkband_pipeline.a, the raster pipeline (inkband_pipeline.h)
#   bin/inkband, the command-line tool (on the shared library, found through
#     its RPATH)
#   bin/inkband-printer-app, the printer application, where PAPPL is found
#     (on the shared library too), and its systemd unit in
#     lib/systemd/system under the prefix
#   lib/pkgconfig/inkband.pc            pkg-config --cflags --libs inkband
#   lib/pkgconfig/inkband-page.pc       pkg-config --cflags --libs inkband-page
#   lib/pkgconfig/inkband-pipeline.pc   pkg-config --cflags --libs inkband-pipeline
#   lib/cmake/inkband/                  find_package(inkband [COMPONENTS page pipeline]):
#                                       inkband::inkband, inkband::page, inkband::pipeline
#   lib/cups/filter/rastertoinkband     the CUPS filter, once it is built; under
#                                       the prefix's lib, not the multiarch
#                                       libdir: CUPS's ServerBin is /usr/lib/cups
#   share/ppd/inkband/*.ppd             the PPDs, where cups-driverd finds them
#   share/man/man1/inkband.1.gz, share/man/man8/rastertoinkband.8.gz,
#     share/man/man1/inkband-printer-app.1.gz with the application
# The internal static libraries stay in the build tree.
#
# Install components, named after the Debian packages they become
# (cmake/packaging.cmake): libinkband0 the shared library; libinkband-dev
# the headers, the static page library, the pkg-config and CMake files;
# inkband the tool, the filter, the PPDs, the printer application and the
# manual pages.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS inkband inkband_page inkband_pipeline EXPORT inkbandTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT libinkband0
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libinkband0 NAMELINK_COMPONENT libinkband-dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libinkband-dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/inkband.h ${CMAKE_CURRENT_SOURCE_DIR}/include/inkband_page.h
  ${CMAKE_CURRENT_SOURCE_DIR}/include/inkband_pipeline.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT libinkband-dev)
set_target_properties(inkband_page PROPERTIES EXPORT_NAME page)
set_target_properties(inkband_pipeline PROPERTIES EXPORT_NAME pipeline)
# The programs in bin/ (the tool, the printer application) run on the
# installed libinkband.so, found beside bin/.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(INKBAND_TOOL_RPATH "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH INKBAND_TOOL_RPATH "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
  set(INKBAND_TOOL_RPATH "$ORIGIN/${INKBAND_TOOL_RPATH}")
endif()
if(TARGET inkband_cli)
  set_target_properties(inkband_cli PROPERTIES INSTALL_RPATH "${INKBAND_TOOL_RPATH}")
  install(TARGETS inkband_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT inkband)
endif()

# The printer application; its unit goes under the prefix's lib (not the
# multiarch libdir), where systemd looks in /usr/lib/systemd/system and
# /usr/local/lib/systemd/system.
if(TARGET inkband_printer_app)
  set_target_properties(inkband_printer_app PROPERTIES INSTALL_RPATH "${INKBAND_TOOL_RPATH}")
  install(TARGETS inkband_printer_app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT inkband)
  # The unit in the repository starts /usr/local/bin/inkband-printer-app;
  # the installed one starts the program where this install puts it, which
  # only install time knows (`--prefix`, or /usr in the Debian package).
  set(INKBAND_UNIT_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/printer_app/inkband-printer-app.service)
  install(CODE "
    set(unit_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
    if(IS_ABSOLUTE \"${CMAKE_INSTALL_BINDIR}\")
      set(program \"${CMAKE_INSTALL_BINDIR}/inkband-printer-app\")
    else()
      set(program \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/inkband-printer-app\")
    endif()
    file(READ \"${INKBAND_UNIT_SOURCE}\" unit)
    string(REPLACE \"/usr/local/bin/inkband-printer-app\" \"\${program}\" unit \"\${unit}\")
    message(STATUS \"Installing: \${unit_dir}/inkband-printer-app.service\")
    file(MAKE_DIRECTORY \"\${unit_dir}\")
    file(WRITE \"\${unit_dir}/inkband-printer-app.service\" \"\${unit}\")
    file(CHMOD \"\${unit_dir}/inkband-printer-app.service\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  " COMPONENT inkband)
endif()

# The CUPS side.
if(TARGET rastertoinkband)
  # The filter, like the tool, runs on the installed libinkband.so.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(INKBAND_FILTER_RPATH "${CMAKE_INSTALL_LIBDIR}")
  else()
    file(RELATIVE_PATH INKBAND_FILTER_RPATH "/lib/cups/filter" "/${CMAKE_INSTALL_LIBDIR}")
    set(INKBAND_FILTER_RPATH "$ORIGIN/${INKBAND_FILTER_RPATH}")
  endif()
  set_target_properties(rastertoinkband PROPERTIES INSTALL_RPATH "${INKBAND_FILTER_RPATH}")
  install(TARGETS rastertoinkband RUNTIME DESTINATION lib/cups/filter COMPONENT inkband)
endif()
if(INKBAND_PPDS)
  install(FILES ${INKBAND_PPDS} DESTINATION ${CMAKE_INSTALL_DATADIR}/ppd/inkband COMPONENT inkband)
endif()

# Manual pages, compressed as Debian installs them (-n: no name or time
# stamp, so the bytes depend on the page alone).
find_program(INKBAND_GZIP gzip)
if(NOT WIN32 AND INKBAND_GZIP)
  set(INKBAND_MAN_PAGES)
  set(pages inkband.1 rastertoinkband.8)
  if(TARGET inkband_printer_app)
    list(APPEND pages inkband-printer-app.1)
  endif()
  foreach(page IN LISTS pages)
    string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section "${page}")
    # The pages' title lines carry the version as @PROJECT_VERSION@.
    set(configured ${CMAKE_CURRENT_BINARY_DIR}/man/source/${page})
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/man/${page} ${configured} @ONLY)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E copy ${configured} ${CMAKE_CURRENT_BINARY_DIR}/man/${page}
      COMMAND ${INKBAND_GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/man/${page}
      DEPENDS ${configured}
      VERBATIM)
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT inkband)
    list(APPEND INKBAND_MAN_PAGES ${compressed})
  endforeach()
  add_custom_target(inkband_man_pages ALL DEPENDS ${INKBAND_MAN_PAGES})
endif()

# CMake package: the exported target, a config file and a version file.
set(INKBAND_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/inkband)
install(EXPORT inkbandTargets NAMESPACE inkband:: DESTINATION ${INKBAND_PACKAGE_DIR} COMPONENT libinkband-dev)
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/inkbandConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/inkbandConfig.cmake INSTALL_DESTINATION ${INKBAND_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/inkbandConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/inkbandConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/inkbandConfigVersion.cmake
  DESTINATION ${INKBAND_PACKAGE_DIR} COMPONENT libinkband-dev)

# pkg-config file. Its paths start from the file's own place (${pcfiledir}),
# so that `cmake --install --prefix` anywhere gives a working file.
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(INKBAND_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(INKBAND_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(INKBAND_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH INKBAND_PC_UP "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" INKBAND_PC_UP "${INKBAND_PC_UP}")
  set(INKBAND_PC_PREFIX "\${pcfiledir}/${INKBAND_PC_UP}")
endif()
foreach(pc inkband inkband-page inkband-pipeline)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT libinkband-dev)
endforeach()

# Installs into a temporary prefix, checks that only the public pieces
# arrive, and builds and runs a C program against them through pkg-config
# and through find_package.
if(INKBAND_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
  set(INKBAND_INSTALL_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/install-test)
  string(REPLACE ";" "," INKBAND_PPD_LIST "${INKBAND_PPD_NAMES}")
  add_test(NAME install_package
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -DWORK_DIR=${INKBAND_INSTALL_TEST_DIR}
      -DCONSUMER_DIR=${CMAKE_CURRENT_SOURCE_DIR}/cmake/install_consumer
      -DCONFIG=$<CONFIG>
      -DVERSION=${PROJECT_VERSION}
      -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
      -DEXPECT_TOOL=$<TARGET_EXISTS:inkband_cli>
      -DEXPECT_APP=$<TARGET_EXISTS:inkband_printer_app>
      -DOBJDUMP=${CMAKE_OBJDUMP}
      -DEXPECT_FILTER=$<TARGET_EXISTS:rastertoinkband>
      -DEXPECT_PPDS=${INKBAND_PPD_LIST}
      -DEXPECT_MAN=$<BOOL:${INKBAND_GZIP}>
      -DDATADIR=${CMAKE_INSTALL_DATADIR}
      -DMANDIR=${CMAKE_INSTALL_MANDIR}
      -DGENERATOR=${CMAKE_GENERATOR}
      -DC_COMPILER=${CMAKE_C_COMPILER}
      "-DC_FLAGS=${CMAKE_C_FLAGS}"
      "-DLINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
      -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/install_test.cmake)
  if(INKBAND_APP_TEST_ENVIRONMENT)  # it runs the installed printer application
    set_tests_properties(install_package PROPERTIES ENVIRONMENT "${INKBAND_APP_TEST_ENVIRONMENT}")
  endif()
endif()
