# The golden page through a C caller (golden_page_caller.c), compared byte
# for byte with tests/golden/inkset3_cmyk_three_level.hex.
#
# Linux:   cmake -DCALLER=... -DGOLDEN=... -DWORK_DIR=... -P golden_page_test.cmake
#          runs the caller built against the shared library.
# Windows: cmake -DZIP=... -DZIP_NAME=... -DC_COMPILER=... -DEMULATOR=...
#                -DCALLER_SOURCE=... -DGOLDEN=... -DWORK_DIR=... -P golden_page_test.cmake
#          unpacks the release archive, builds the caller against its
#          contents alone, once with each import library, and runs both
#          under the emulator: each prints the page through the DLL linked
#          by name, then loaded with LoadLibrary and its ordinals.

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/checked_run.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(expect_golden output)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${output}" "${GOLDEN}" RESULT_VARIABLE differs)
  if(differs)
    file(READ "${output}" actual LIMIT 2000)
    message(FATAL_ERROR "${output} differs from ${GOLDEN}; it begins:\n${actual}")
  endif()
  message(STATUS "${output}: equal to ${GOLDEN}")
endfunction()

if(NOT ZIP)
  run("the caller" "${CALLER}" "${WORK_DIR}/linked.hex")
  expect_golden("${WORK_DIR}/linked.hex")
  file(REMOVE_RECURSE "${WORK_DIR}")
  return()
endif()

run("unpacking ${ZIP}" ${CMAKE_COMMAND} -E tar xf "${ZIP}")
set(release "${WORK_DIR}/${ZIP_NAME}")
foreach(file bin/inkband.dll include/inkband.h include/inkband_page.h lib/inkband.lib lib/libinkband.dll.a README.txt)
  if(NOT EXISTS "${release}/${file}")
    message(FATAL_ERROR "the archive lacks ${ZIP_NAME}/${file}")
  endif()
endforeach()
file(COPY "${release}/bin/inkband.dll" DESTINATION "${WORK_DIR}")
foreach(import inkband.lib libinkband.dll.a)
  string(MAKE_C_IDENTIFIER "${import}" name)
  run("building against lib/${import}" "${C_COMPILER}" -std=c11 -Wall -Wextra -Werror -I "${release}/include"
    "${CALLER_SOURCE}" "${release}/lib/${import}" -o "${WORK_DIR}/${name}.exe")
  run("${name}.exe under ${EMULATOR}" "${EMULATOR}" "${WORK_DIR}/${name}.exe" "${name}_linked.hex" "${name}_loaded.hex")
  expect_golden("${WORK_DIR}/${name}_linked.hex")
  expect_golden("${WORK_DIR}/${name}_loaded.hex")
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
