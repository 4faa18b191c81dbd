# The Windows release archive, inkband-<version>-win64.zip (target
# inkband_windows_zip, built with the windows preset):
#   inkband-<version>-win64/bin/inkband.dll
#   inkband-<version>-win64/include/inkband.h, inkband_page.h
#   inkband-<version>-win64/lib/inkband.lib        import library for MSVC,
#                                                  made from src/inkband.def
#   inkband-<version>-win64/lib/libinkband.dll.a   import library for mingw-w64
#   inkband-<version>-win64/README.txt
if(NOT WIN32)
  return()
endif()

set(INKBAND_ZIP_NAME inkband-${PROJECT_VERSION}-win64)
set(INKBAND_ZIP_STAGE ${CMAKE_CURRENT_BINARY_DIR}/package/${INKBAND_ZIP_NAME})
set(INKBAND_ZIP ${CMAKE_CURRENT_BINARY_DIR}/${INKBAND_ZIP_NAME}.zip)
find_program(INKBAND_DLLTOOL NAMES ${INKBAND_MINGW_TRIPLET}-dlltool x86_64-w64-mingw32-dlltool dlltool)
if(NOT INKBAND_DLLTOOL)
  message(STATUS "dlltool not found: no Windows archive")
  return()
endif()

# Windows line ends for Notepad.
set(readme ${CMAKE_CURRENT_BINARY_DIR}/package/README.txt)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows_readme.txt ${readme} @ONLY NEWLINE_STYLE CRLF)

add_custom_command(OUTPUT ${INKBAND_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${INKBAND_ZIP_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${INKBAND_ZIP_STAGE}/bin ${INKBAND_ZIP_STAGE}/include ${INKBAND_ZIP_STAGE}/lib
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:inkband> ${INKBAND_ZIP_STAGE}/bin/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/include/inkband.h
          ${CMAKE_CURRENT_SOURCE_DIR}/include/inkband_page.h ${INKBAND_ZIP_STAGE}/include/
  COMMAND ${INKBAND_DLLTOOL} --machine i386:x86-64 --input-def ${CMAKE_CURRENT_SOURCE_DIR}/src/inkband.def
          --dllname inkband.dll --output-lib ${INKBAND_ZIP_STAGE}/lib/inkband.lib
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_LINKER_FILE:inkband> ${INKBAND_ZIP_STAGE}/lib/libinkband.dll.a
  COMMAND ${CMAKE_COMMAND} -E copy ${readme} ${INKBAND_ZIP_STAGE}/
  COMMAND ${CMAKE_COMMAND} -E rm -f ${INKBAND_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${INKBAND_ZIP} --format=zip ${INKBAND_ZIP_NAME}
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/package
  DEPENDS inkband ${CMAKE_CURRENT_SOURCE_DIR}/src/inkband.def ${CMAKE_CURRENT_SOURCE_DIR}/include/inkband.h
          ${CMAKE_CURRENT_SOURCE_DIR}/include/inkband_page.h ${readme}
  COMMENT "Packing ${INKBAND_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(inkband_windows_zip ALL DEPENDS ${INKBAND_ZIP})

# Unpacks the archive, builds a C caller against its contents alone with the
# mingw-w64 compiler, and runs it under the emulator (Wine): the DLL linked
# by name and then loaded by ordinals must both print the golden page.
if(INKBAND_BUILD_TESTS AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME windows_package
    COMMAND ${CMAKE_COMMAND}
      -DZIP=${INKBAND_ZIP}
      -DZIP_NAME=${INKBAND_ZIP_NAME}
      -DC_COMPILER=${CMAKE_C_COMPILER}
      -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
      -DCALLER_SOURCE=${CMAKE_CURRENT_SOURCE_DIR}/tests/windows_package/golden_page_caller.c
      -DGOLDEN=${CMAKE_CURRENT_SOURCE_DIR}/tests/golden/inkset3_cmyk_three_level.hex
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/windows-package-test
      -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows_package/golden_page_test.cmake)
  set_tests_properties(windows_package PROPERTIES LABELS package)
endif()
