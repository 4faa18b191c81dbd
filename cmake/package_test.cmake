# Builds the Debian packages of a build folder with CPack, runs lintian over
# them (any error fails) and checks their files and control fields: every
# package holds what it is named for, and no file is in two packages.
#
#   cmake -DCPACK=... -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -DLIBDIR=...
#         -DDATADIR=... -DMANDIR=... -DEXPECT_FILTER=0|1 -DEXPECT_APP=0|1 -DEXPECT_PPDS=a.ppd,...
#         -P package_test.cmake

cmake_minimum_required(VERSION 3.25)

foreach(tool dpkg-deb dpkg-shlibdeps lintian)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message("SKIPPED: ${tool} is not installed (packages dpkg-dev, lintian)")
    return()
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/checked_run.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
run("cpack" "${CPACK}" -G DEB -B "${WORK_DIR}" --config "${BUILD_DIR}/CPackConfig.cmake")

# Files each package must hold, under /usr.
set(lib usr/${LIBDIR})
set(files_libinkband0 ${lib}/libinkband.so.0 ${lib}/libinkband.so.${VERSION})
set(files_libinkband-dev usr/include/inkband.h usr/include/inkband_page.h ${lib}/libinkband.so
  ${lib}/libinkband_page.a ${lib}/pkgconfig/inkband.pc ${lib}/pkgconfig/inkband-page.pc
  ${lib}/cmake/inkband/inkbandConfig.cmake ${lib}/cmake/inkband/inkbandConfigVersion.cmake)
set(files_inkband usr/bin/inkband usr/${MANDIR}/man1/inkband.1.gz usr/${MANDIR}/man8/rastertoinkband.8.gz)
string(REPLACE "," ";" ppds "${EXPECT_PPDS}")
foreach(ppd IN LISTS ppds)
  list(APPEND files_inkband usr/${DATADIR}/ppd/inkband/${ppd})
endforeach()
if(EXPECT_FILTER)
  list(APPEND files_inkband usr/lib/cups/filter/rastertoinkband)
endif()
if(EXPECT_APP)
  list(APPEND files_inkband usr/bin/inkband-printer-app usr/lib/systemd/system/inkband-printer-app.service
    usr/${MANDIR}/man1/inkband-printer-app.1.gz)
endif()

# Control fields each package must carry (regular expressions).
string(REPLACE "." "\\." version_pattern "${VERSION}")
set(fields_libinkband0 "Section: libs")
set(fields_libinkband-dev "Section: libdevel" "Depends: libinkband0 \\(= ${version_pattern}\\)")
set(fields_inkband "Section: utils"
  "Depends: libinkband0 \\(= ${version_pattern}\\), cups-filters, ghostscript, .*libc6")
if(EXPECT_APP)
  # dpkg-shlibdeps finds PAPPL's library from the application.
  list(APPEND fields_inkband "Depends: .*libpappl1")
endif()

set(seen)
foreach(package libinkband0 libinkband-dev inkband)
  file(GLOB deb "${WORK_DIR}/${package}_${VERSION}_*.deb")
  if(NOT deb)
    message(FATAL_ERROR "cpack made no package ${package}")
  endif()
  run("dpkg-deb -c ${package}" dpkg-deb -c "${deb}")
  set(listing "${run_output}")
  foreach(file IN LISTS files_${package} ITEMS usr/${DATADIR}/doc/${package}/copyright
          usr/${DATADIR}/doc/${package}/changelog.gz)
    string(REPLACE "." "\\." pattern "${file}")
    if(NOT listing MATCHES " \\./${pattern}( -> [^\n]*)?\n")
      message(FATAL_ERROR "${package} lacks ${file}:\n${listing}")
    endif()
  endforeach()
  string(REGEX MATCHALL " \\./[^\n]*[^/]\n" entries "${listing}")
  foreach(entry IN LISTS entries)
    if(entry IN_LIST seen)
      message(FATAL_ERROR "${entry} is in two packages")
    endif()
    list(APPEND seen "${entry}")
  endforeach()

  run("dpkg-deb -I ${package}" dpkg-deb -I "${deb}")
  foreach(field IN LISTS fields_${package})
    if(NOT run_output MATCHES "\n ${field}")
      message(FATAL_ERROR "${package} has no control field matching '${field}':\n${run_output}")
    endif()
  endforeach()
  message(STATUS "${deb}:\n${listing}")
endforeach()

# The library package: an shlibs file, and ldconfig run through a trigger.
file(GLOB deb "${WORK_DIR}/libinkband0_${VERSION}_*.deb")
run("dpkg-deb --info shlibs" dpkg-deb --info "${deb}" shlibs)
if(NOT run_output MATCHES "libinkband 0 libinkband0")
  message(FATAL_ERROR "libinkband0's shlibs file: ${run_output}")
endif()
run("dpkg-deb --info triggers" dpkg-deb --info "${deb}" triggers)
if(NOT run_output MATCHES "activate-noawait ldconfig")
  message(FATAL_ERROR "libinkband0's triggers file: ${run_output}")
endif()

# The packaged unit starts the packaged application.
if(EXPECT_APP)
  file(GLOB deb "${WORK_DIR}/inkband_${VERSION}_*.deb")
  file(MAKE_DIRECTORY "${WORK_DIR}/inkband-files")
  run("dpkg-deb -x inkband" dpkg-deb -x "${deb}" "${WORK_DIR}/inkband-files")
  file(READ "${WORK_DIR}/inkband-files/usr/lib/systemd/system/inkband-printer-app.service" unit)
  if(NOT unit MATCHES "\nExecStart=/usr/bin/inkband-printer-app server ")
    message(FATAL_ERROR "the packaged unit does not start /usr/bin/inkband-printer-app:\n${unit}")
  endif()
endif()

file(GLOB debs "${WORK_DIR}/*.deb")
execute_process(COMMAND lintian --fail-on error --tag-display-limit 0 ${debs}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "lintian:\n${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian reports errors (${status}):\n${out}${err}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
