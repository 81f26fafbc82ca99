# Copies a text file with CR LF line ends, for the Windows zip:
#   cmake -DQUENLARK_TEXT_SOURCE=IN -DQUENLARK_TEXT_OUTPUT=OUT -P crlf_text.cmake
file(READ "${QUENLARK_TEXT_SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${QUENLARK_TEXT_OUTPUT}" "${text}")
