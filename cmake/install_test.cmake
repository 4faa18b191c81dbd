# Installs the build tree into a temporary prefix, checks that exactly the
# public pieces arrive, and builds and runs a C program against them, once
# through pkg-config and once through find_package(inkband). Checks that the
# installed tool and printer application need libinkband.so.0 and run
# without LD_LIBRARY_PATH, and that the installed unit starts the installed
# application.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONSUMER_DIR=... -DCONFIG=...
#         -DVERSION=... -DLIBDIR=... -DEXPECT_TOOL=0|1 -DEXPECT_APP=0|1 -DOBJDUMP=... -DEXPECT_FILTER=0|1
#         -DEXPECT_PPDS=name.ppd,... -DEXPECT_MAN=0|1 -DDATADIR=... -DMANDIR=...
#         -DGENERATOR=...
#         -DC_COMPILER=... -DC_FLAGS=... -DLINKER_FLAGS=... -P install_test.cmake

set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

include(${CMAKE_CURRENT_LIST_DIR}/checked_run.cmake)

set(config_option)
if(CONFIG)
  set(config_option --config "${CONFIG}")
endif()
run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${config_option})

# Only the public pieces.
string(REPLACE "." "\\." version_pattern "${VERSION}")
set(allowed
  "include/inkband(_page|_pipeline)?\\.h"
  "${LIBDIR}/libinkband_(page|pipeline)\\.a"
  "${LIBDIR}/pkgconfig/inkband-(page|pipeline)\\.pc"
  "${LIBDIR}/libinkband\\.so(\\.0|\\.${version_pattern})?"
  "${LIBDIR}/pkgconfig/inkband\\.pc"
  "${LIBDIR}/cmake/inkband/inkband(Config|ConfigVersion|Targets|Targets-[a-z]+)\\.cmake")
set(required include/inkband.h include/inkband_page.h include/inkband_pipeline.h ${LIBDIR}/libinkband.so
  ${LIBDIR}/libinkband_page.a ${LIBDIR}/libinkband_pipeline.a
  ${LIBDIR}/pkgconfig/inkband.pc ${LIBDIR}/pkgconfig/inkband-page.pc ${LIBDIR}/pkgconfig/inkband-pipeline.pc
  ${LIBDIR}/cmake/inkband/inkbandConfig.cmake ${LIBDIR}/cmake/inkband/inkbandConfigVersion.cmake)
if(EXPECT_TOOL)
  list(APPEND allowed "bin/inkband")
  list(APPEND required bin/inkband)
endif()
# The printer application, its systemd unit under the prefix's lib and its
# manual page.
if(EXPECT_APP)
  list(APPEND allowed "bin/inkband-printer-app" "lib/systemd/system/inkband-printer-app\\.service")
  list(APPEND required bin/inkband-printer-app lib/systemd/system/inkband-printer-app.service)
  if(EXPECT_MAN)
    list(APPEND allowed "${MANDIR}/man1/inkband-printer-app\\.1\\.gz")
    list(APPEND required ${MANDIR}/man1/inkband-printer-app.1.gz)
  endif()
endif()
# The CUPS side: the filter under lib/cups whatever the libdir, the PPDs
# where cups-driverd looks, the manual pages.
if(EXPECT_FILTER)
  list(APPEND allowed "lib/cups/filter/rastertoinkband")
  list(APPEND required lib/cups/filter/rastertoinkband)
endif()
string(REPLACE "," ";" expected_ppds "${EXPECT_PPDS}")
foreach(ppd IN LISTS expected_ppds)
  string(REPLACE "." "\\." ppd_pattern "${ppd}")
  list(APPEND allowed "${DATADIR}/ppd/inkband/${ppd_pattern}")
  list(APPEND required ${DATADIR}/ppd/inkband/${ppd})
endforeach()
if(EXPECT_MAN)
  list(APPEND allowed "${MANDIR}/man1/inkband\\.1\\.gz" "${MANDIR}/man8/rastertoinkband\\.8\\.gz")
  list(APPEND required ${MANDIR}/man1/inkband.1.gz ${MANDIR}/man8/rastertoinkband.8.gz)
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${prefix}" "${prefix}/*")
foreach(file IN LISTS installed)
  set(known FALSE)
  foreach(pattern IN LISTS allowed)
    if(file MATCHES "^${pattern}$")
      set(known TRUE)
    endif()
  endforeach()
  if(NOT known)
    message(FATAL_ERROR "installed a file that is not a public piece: ${file}")
  endif()
endforeach()
foreach(file IN LISTS required)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}\ninstalled: ${installed}")
  endif()
endforeach()

separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
separate_arguments(linker_flags UNIX_COMMAND "${LINKER_FLAGS}")
set(ENV{LD_LIBRARY_PATH} "${prefix}/${LIBDIR}")

# pkg-config.
find_program(PKG_CONFIG pkg-config)
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config is not installed")
endif()
set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
run("pkg-config --modversion" "${PKG_CONFIG}" --modversion inkband)
string(STRIP "${run_output}" found_version)
if(NOT found_version STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config reports version '${found_version}', expected ${VERSION}")
endif()
run("pkg-config --cflags --libs" "${PKG_CONFIG}" --cflags --libs inkband inkband-page inkband-pipeline)
separate_arguments(package_flags UNIX_COMMAND "${run_output}")
run("compiling against pkg-config's flags" "${C_COMPILER}" ${c_flags} "${CONSUMER_DIR}/consumer.c"
  ${package_flags} ${linker_flags} -o "${WORK_DIR}/consumer_pkg_config")
message(STATUS "pkg-config --cflags --libs inkband inkband-page inkband-pipeline: ${package_flags}")
run("the program built through pkg-config" "${WORK_DIR}/consumer_pkg_config")
message(STATUS "built through pkg-config: ${run_output}")

# find_package.
run("configuring with find_package" "${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/consumer" -G "${GENERATOR}"
  "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=${C_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run("building with find_package" "${CMAKE_COMMAND}" --build "${WORK_DIR}/consumer")
run("the program built through find_package" "${WORK_DIR}/consumer/consumer")
message(STATUS "built through find_package: ${run_output}")

# A program in bin/ runs on the installed shared library, found through its
# RPATH: check_program(NAME ARGS...) leaves its output in run_output.
function(check_program name)
  run("objdump -p bin/${name}" "${OBJDUMP}" -p "${prefix}/bin/${name}")
  if(NOT run_output MATCHES "NEEDED +libinkband\\.so\\.0\n")
    message(FATAL_ERROR "bin/${name} does not need libinkband.so.0:\n${run_output}")
  endif()
  unset(ENV{LD_LIBRARY_PATH})
  run("the installed ${name}" "${prefix}/bin/${name}" ${ARGN})
  set(run_output "${run_output}" PARENT_SCOPE)
endfunction()

if(EXPECT_TOOL)
  check_program(inkband demo)
  if(NOT EXISTS "${WORK_DIR}/sample.png")
    message(FATAL_ERROR "the installed tool wrote no sample.png")
  endif()
endif()

if(EXPECT_APP)
  check_program(inkband-printer-app drivers)
  if(NOT run_output MATCHES "inkband_cmyk")
    message(FATAL_ERROR "the installed printer application lists no inkband_cmyk driver:\n${run_output}")
  endif()
  file(READ "${prefix}/lib/systemd/system/inkband-printer-app.service" unit)
  if(NOT unit MATCHES "\nExecStart=${prefix}/bin/inkband-printer-app server ")
    message(FATAL_ERROR "the installed unit does not start ${prefix}/bin/inkband-printer-app:\n${unit}")
  endif()
endif()
