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
#   lib/pkgconfig/inkband.pc            pkg-config --cflags --libs inkband
#   lib/pkgconfig/inkband-page.pc       pkg-config --cflags --libs inkband-page
#   lib/pkgconfig/inkband-pipeline.pc   pkg-config --cflags --libs inkband-pipeline
#   lib/cmake/inkband/                  find_package(inkband [COMPONENTS page pipeline]):
#                                       inkband::inkband, inkband::page, inkband::pipeline
# The internal static libraries stay in the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS inkband inkband_page inkband_pipeline EXPORT inkbandTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/inkband.h ${CMAKE_CURRENT_SOURCE_DIR}/include/inkband_page.h
  ${CMAKE_CURRENT_SOURCE_DIR}/include/inkband_pipeline.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set_target_properties(inkband_page PROPERTIES EXPORT_NAME page)
set_target_properties(inkband_pipeline PROPERTIES EXPORT_NAME pipeline)
if(TARGET inkband_cli)
  # The tool runs on the installed libinkband.so, found beside bin/.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(INKBAND_TOOL_RPATH "${CMAKE_INSTALL_LIBDIR}")
  else()
    file(RELATIVE_PATH INKBAND_TOOL_RPATH "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
    set(INKBAND_TOOL_RPATH "$ORIGIN/${INKBAND_TOOL_RPATH}")
  endif()
  set_target_properties(inkband_cli PROPERTIES INSTALL_RPATH "${INKBAND_TOOL_RPATH}")
  install(TARGETS inkband_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# CMake package: the exported target, a config file and a version file.
set(INKBAND_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/inkband)
install(EXPORT inkbandTargets NAMESPACE inkband:: DESTINATION ${INKBAND_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/inkbandConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/inkbandConfig.cmake INSTALL_DESTINATION ${INKBAND_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/inkbandConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/inkbandConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/inkbandConfigVersion.cmake
  DESTINATION ${INKBAND_PACKAGE_DIR})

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
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# Installs into a temporary prefix, checks that only the public pieces
# arrive, and builds and runs a C program against them through pkg-config
# and through find_package.
if(INKBAND_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
  set(INKBAND_INSTALL_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/install-test)
  add_test(NAME install_package
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -DWORK_DIR=${INKBAND_INSTALL_TEST_DIR}
      -DCONSUMER_DIR=${CMAKE_CURRENT_SOURCE_DIR}/cmake/install_consumer
      -DCONFIG=$<CONFIG>
      -DVERSION=${PROJECT_VERSION}
      -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
      -DEXPECT_TOOL=$<TARGET_EXISTS:inkband_cli>
      -DOBJDUMP=${CMAKE_OBJDUMP}
      -DGENERATOR=${CMAKE_GENERATOR}
      -DC_COMPILER=${CMAKE_C_COMPILER}
      "-DC_FLAGS=${CMAKE_C_FLAGS}"
      "-DLINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
      -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/install_test.cmake)
endif()
