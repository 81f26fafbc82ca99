# The manual page with the paths of one install filled in, so each names its
# own example board. Included from an install(CODE) step, where the install
# prefix is known, or run with `cmake -P` in the Windows build:
#   QUENLARK_MANUAL_SOURCE   the page as the source tree holds it
#   QUENLARK_MANUAL_OUTPUT   the page to write
#   QUENLARK_EXAMPLE_BOARD   the example board's folder in this install
#                            (with / between names on every system)
#   QUENLARK_MANUAL_SYSTEM   unix (the default) or windows: how the page shows
#                            copying the board
#   QUENLARK_MANUAL_GZIP     when set, also writes OUTPUT.gz (gzip -9n)
#   QUENLARK_MANUAL_TEXT     when set, also the page as plain text with CR LF
#                            line ends, rendered by groff
# configure_file would also empty the board's display codes (@CLS@, @PAUSE@)
# that the page shows, so only the QUENLARK_ names are replaced.

cmake_policy(VERSION 3.25)

function(quenlark_roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(quenlark_manual_page)
  file(READ "${QUENLARK_MANUAL_SOURCE}" page)
  set(board "${QUENLARK_EXAMPLE_BOARD}")
  if(QUENLARK_MANUAL_SYSTEM STREQUAL "windows")
    string(REPLACE "/" "\\" board "${board}")
  endif()
  quenlark_roff_text("${board}" board)
  if(QUENLARK_MANUAL_SYSTEM STREQUAL "windows")
    # The text for a Windows sysop: what concerns Unix alone left out (the
    # page's QW register), and its example paths written as on Windows.
    string(REPLACE ".nr QW 0" ".nr QW 1" page "${page}")
    foreach(unix_windows
        "/srv/bbs|C:\\eBBS" "logs/CALLERS.LOG|logs\\eCALLERS.LOG"
        "out/DOORMONO.BBS|out\\eDOORMONO.BBS" "out/DOORANSI.BBS|out\\eDOORANSI.BBS")
      string(REPLACE "|" ";" pair "${unix_windows}")
      list(GET pair 0 unix_path)
      list(GET pair 1 windows_path)
      string(REPLACE "${unix_path}" "${windows_path}" page "${page}")
    endforeach()
    # Run in the folder the zip unpacked to, where quenlark.exe is.
    string(JOIN "\n" try
      "xcopy /e /i ${board} C:\\eboard"
      "copy quenlark.exe C:\\eboard"
      "cd /d C:\\eboard"
      "quenlark")
    string(APPEND board "\\e")
  else()
    string(JOIN "\n" try
      "cp \\-r ${board} ~/board"
      "cd ~/board && quenlark")
    string(APPEND board "/")
  endif()
  string(REPLACE "@QUENLARK_EXAMPLE_BOARD@" "${board}" page "${page}")
  string(REPLACE "@QUENLARK_TRY_EXAMPLE@" "${try}" page "${page}")
  if(page MATCHES "@QUENLARK_[A-Z_]*@")
    message(FATAL_ERROR "${QUENLARK_MANUAL_SOURCE}: ${CMAKE_MATCH_0} is not filled in")
  endif()
  file(WRITE "${QUENLARK_MANUAL_OUTPUT}" "${page}")

  if(QUENLARK_MANUAL_GZIP)
    execute_process(COMMAND gzip -9 -n -c "${QUENLARK_MANUAL_OUTPUT}"
      OUTPUT_FILE "${QUENLARK_MANUAL_OUTPUT}.gz" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip of the manual page failed: ${status}")
    endif()
  endif()

  if(QUENLARK_MANUAL_TEXT)
    # Plain ASCII at 78 columns: no overstriking, no hyphenation.
    execute_process(
      COMMAND groff -man -Tascii -rLL=78n -rHY=0 -P-cbou "${QUENLARK_MANUAL_OUTPUT}"
      OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR warnings)
      message(FATAL_ERROR "groff on the manual page failed (${status}): ${warnings}")
    endif()
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${QUENLARK_MANUAL_TEXT}" "${text}")
  endif()
endfunction()

quenlark_manual_page()
