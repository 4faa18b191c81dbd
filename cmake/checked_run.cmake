# run(WHAT COMMAND...) for the test scripts: runs COMMAND in WORK_DIR, stops
# the script with WHAT and the command's output when it fails, and leaves
# its standard output in run_output.
function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()
