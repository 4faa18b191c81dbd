# Runs cupstestppd over every PPD in PPD_DIR. The PPDs name the filter
# rastertoinkband, and cupstestppd fails a PPD whose filter is not an
# executable under its root, so the root is staged in WORK_DIR with the
# filter at CUPS's ServerBin path: FILTER when given, else a placeholder
# script. A root without the filter must fail, or the check checks nothing.
#
#   cmake -DPPD_DIR=... -DFILTER=[path] -DWORK_DIR=... -P check_ppds.cmake

find_program(CUPSTESTPPD cupstestppd)
if(NOT CUPSTESTPPD)
  message("SKIPPED: cupstestppd is not installed (package cups-client)")
  return()
endif()

file(GLOB ppds "${PPD_DIR}/*.ppd")
list(LENGTH ppds count)
if(count LESS 4)
  message(FATAL_ERROR "expected four PPDs in ${PPD_DIR}, found: ${ppds}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
set(filter_dir "${WORK_DIR}/root/usr/lib/cups/filter")
file(MAKE_DIRECTORY "${filter_dir}" "${WORK_DIR}/bare")
if(FILTER)
  file(COPY "${FILTER}" DESTINATION "${filter_dir}")
else()
  file(WRITE "${WORK_DIR}/rastertoinkband" "#!/bin/sh\n# Placeholder for the filter.\nexec cat\n")
  file(COPY "${WORK_DIR}/rastertoinkband" DESTINATION "${filter_dir}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

foreach(ppd IN LISTS ppds)
  execute_process(COMMAND "${CUPSTESTPPD}" -R "${WORK_DIR}/root" "${ppd}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cupstestppd fails ${ppd} (${status}):\n${out}${err}")
  endif()
  message(STATUS "${out}")
  execute_process(COMMAND "${CUPSTESTPPD}" -R "${WORK_DIR}/bare" "${ppd}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0 OR NOT out MATCHES "rastertoinkband")
    message(FATAL_ERROR "cupstestppd passes ${ppd} without its filter:\n${out}${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
