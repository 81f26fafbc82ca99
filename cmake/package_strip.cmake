# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) once the .deb's files are staged:
# strips the program there as dh_strip does, the symbols and the sections
# the compilers leave that a program does not use (.comment, .note).

cmake_policy(VERSION 3.25)

file(GLOB_RECURSE quenlark_programs "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER quenlark_programs INCLUDE REGEX "/${CPACK_QUENLARK_PROGRAM}$")
if(NOT quenlark_programs)
  message(FATAL_ERROR "no ${CPACK_QUENLARK_PROGRAM} staged in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(program IN LISTS quenlark_programs)
  execute_process(
    COMMAND "${CPACK_QUENLARK_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "stripping ${program} failed: ${status}")
  endif()
endforeach()
