# A real document end to end: PostScript written here, rendered by
# Ghostscript's pamcmyk32 device into one CMYK PAM image per page, printed
# with `inkband encode` (from the file and from standard input) and checked
# with `inkband inspect`. Skipped, with a message, when Ghostscript is absent.
#
#   cmake -DINKBAND=<inkband> -DWORK_DIR=<dir> -P ghostscript_test.cmake

find_program(GHOSTSCRIPT gs)
if(NOT GHOSTSCRIPT)
  message("SKIPPED: Ghostscript (gs) is not installed; install it with "
          "'bash scripts/install-deps.sh ghostscript' to run this test")
  return()
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# Two pages of 2 x 1.5 inches: coloured text, a colour gradient, black
# rules; the second page black text only.
file(WRITE "${WORK_DIR}/document.ps" [=[%!PS-Adobe-3.0
%%Pages: 2
<< /PageSize [144 108] >> setpagedevice
/Helvetica-Bold findfont 16 scalefont setfont
0.1 0.2 0.7 setrgbcolor 10 84 moveto (inkband) show
0 1 99 {
  dup 100 div 1 exch sub 0.2 exch 0.8 setrgbcolor
  10 add 40 1.01 30 rectfill
} for
0 0 0 1 setcmykcolor 10 30 124 2 rectfill
/Times-Roman findfont 10 scalefont setfont 10 12 moveto (page one) show
showpage
/Times-Roman findfont 12 scalefont setfont
0 setgray 10 80 moveto (second page) show
10 60 moveto (black text only) show
showpage
]=])

execute_process(
  COMMAND "${GHOSTSCRIPT}" -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pamcmyk32 -r300
          -sOutputFile=document.pam document.ps
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Ghostscript failed (${status}): ${errors}")
endif()

function(run_inkband)
  cmake_parse_arguments(RUN "" "INPUT;OUTPUT" "ARGS" ${ARGN})
  set(input_option)
  if(RUN_INPUT)
    set(input_option INPUT_FILE "${RUN_INPUT}")
  endif()
  execute_process(COMMAND "${INKBAND}" ${RUN_ARGS} ${input_option}
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "inkband ${RUN_ARGS} failed (${status}):\n${out}${err}")
  endif()
  set(${RUN_OUTPUT} "${out}" PARENT_SCOPE)
endfunction()

function(expect text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected '${pattern}' in:\n${text}")
  endif()
endfunction()

run_inkband(ARGS encode document.pam -o document.prn OUTPUT out)
expect("${out}" "wrote document.prn: 2 pages, quality 10 \\(class 2\\), media 0 \\(class 0\\), ink set 3")

run_inkband(ARGS inspect document.prn --png document.png OUTPUT out)
expect("${out}" "page 1: bytes 0 to [0-9]+, band height 16, ink set 3 \\(C M Y K\\)")
expect("${out}" "page 2: bytes [0-9]+ to [0-9]+, band height 16, ink set not announced \\(planes K\\)")
expect("${out}" "band-skip command e")
foreach(picture document-1.png document-2.png)
  if(NOT EXISTS "${WORK_DIR}/${picture}")
    message(FATAL_ERROR "inspect --png wrote no ${picture}")
  endif()
endforeach()

# The same document through standard input gives the same stream.
run_inkband(ARGS encode - -o piped.prn INPUT "${WORK_DIR}/document.pam" OUTPUT out)
file(SHA256 "${WORK_DIR}/document.prn" from_file)
file(SHA256 "${WORK_DIR}/piped.prn" from_pipe)
if(NOT from_file STREQUAL from_pipe)
  message(FATAL_ERROR "encoding from standard input gave another stream")
endif()
# The same document as CUPS raster (CMYK), PWG raster (RGB) and JPEG pages,
# recognised by their first bytes, from files and through a pipe.
foreach(device cups pwgraster jpeg)
  set(options)
  if(device STREQUAL "cups")
    set(options -dcupsColorSpace=6 -dcupsBitsPerColor=8)
  endif()
  set(output "document-${device}.ras")
  if(device STREQUAL "jpeg")
    set(output "document-%d.jpg")  # one file a page
  endif()
  execute_process(
    COMMAND "${GHOSTSCRIPT}" -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=${device} ${options} -r300
            -sOutputFile=${output} document.ps
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Ghostscript's ${device} device failed (${status}): ${errors}")
  endif()
  if(device STREQUAL "jpeg")
    run_inkband(ARGS encode document-1.jpg document-2.jpg -o ${device}.prn OUTPUT out)
  else()
    run_inkband(ARGS encode - -o ${device}.prn INPUT "${WORK_DIR}/${output}" OUTPUT out)
  endif()
  expect("${out}" "wrote ${device}.prn: 2 pages")
  run_inkband(ARGS inspect ${device}.prn OUTPUT out)
  expect("${out}" "page 2: bytes")
endforeach()
message(STATUS "Ghostscript document printed and inspected")
