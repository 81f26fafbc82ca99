// Tests of how a report shows a path, on every system: bytes that could
// drive a terminal escaped, valid UTF-8 kept, a blank at either end quoted,
// and the "(reading PATH)" / "(writing PATH)" form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_messages.h"

namespace quenlark {
namespace {

using namespace std::string_literals;

TEST(PrintablePath, EscapesBytesThatCouldDriveTheTerminal) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"doors.cfg", "doors.cfg"},
      {"", ""},
      {"C:\\BBS\\MONO.BBS", "C:\\BBS\\MONO.BBS"},
      {" ~!#$%&'()+,-.;=@[]^_`{}", " ~!#$%&'()+,-.;=@[]^_`{}"},
      // C0 controls and DEL.
      {"log\x1B[2J.txt", "log\\x1B[2J.txt"},
      {"a\rb\nc", "a\\x0Db\\x0Ac"},
      {"tab\there", "tab\\x09here"},
      {"nul"s + '\0' + "x", "nul\\x00x"},
      {"\x01\x07\x08\x1F", "\\x01\\x07\\x08\\x1F"},
      {"del\x7F", "del\\x7F"},
      {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
      // Valid UTF-8 is kept: Cyrillic, accents, CJK, a symbol of 4 bytes.
      {"/srv/\xD0\x94\xD0\xB2\xD0\xB5\xD1\x80\xD0\xB8",
       "/srv/\xD0\x94\xD0\xB2\xD0\xB5\xD1\x80\xD0\xB8"},
      {"caf\xC3\xA9/\xC3\x9C", "caf\xC3\xA9/\xC3\x9C"},
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1\xE4\xBA\xAC"},
      {"\xF0\x9F\x8E\xB2.BBS", "\xF0\x9F\x8E\xB2.BBS"},
      {"\xC2\xA0\xC2\xBF\xDF\xBF\xEF\xBF\xBD\xF4\x8F\xBF\xBF",
       "\xC2\xA0\xC2\xBF\xDF\xBF\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
      // The C1 controls U+0080 to U+009F, in UTF-8, are controls to a
      // terminal: both bytes escaped.
      {"\xC2\x80", "\\xC2\\x80"},
      {"csi\xC2\x9B"
       "2J",
       "csi\\xC2\\x9B2J"},
      {"\xC2\x9F\xC2\xA0", "\\xC2\\x9F\xC2\xA0"},
      // The bidirectional controls reorder what follows them: escaped. Their
      // neighbours (U+2029, U+202F, U+2065, U+206A) and the marks U+200E,
      // U+200F are kept.
      {"a\xE2\x80\xAEtxt.exe", "a\\xE2\\x80\\xAEtxt.exe"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
       "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD"},
      {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
       "\\xE2\\x81\\xA6\\xE2\\x81\\xA7\\xE2\\x81\\xA8\\xE2\\x81\\xA9"},
      {"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xE2\x80\x8E\xE2\x80\x8F",
       "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xE2\x80\x8E\xE2\x80\x8F"},
      // Bytes outside valid UTF-8, one by one: a lone C1 byte (0x9B is a
      // CSI to an 8-bit terminal), code page 437 text, overlong forms,
      // surrogates, past U+10FFFF, cut sequences.
      {"csi\x9B"
       "2J",
       "csi\\x9B2J"},
      {"\x80\x8D\x9F", "\\x80\\x8D\\x9F"},
      {"\xA0\xB3\xC4\xDB\xFF", "\\xA0\\xB3\\xC4\\xDB\\xFF"},
      {"\xC0\x9B", "\\xC0\\x9B"},
      {"\xC1\xBF", "\\xC1\\xBF"},
      {"\xE0\x80\x9B", "\\xE0\\x80\\x9B"},
      {"\xF0\x8F\xBF\xBF", "\\xF0\\x8F\\xBF\\xBF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"\xF5\x80\x80\x80", "\\xF5\\x80\\x80\\x80"},
      {"\xD0", "\\xD0"},
      {"\xE6\x9D", "\\xE6\\x9D"},
      {"\xE6\x9D"
       "A",
       "\\xE6\\x9DA"},
      {"\xD0\x94\x94", "\xD0\x94\\x94"},
      {"\xF0\x9F\x8E\x1B", "\\xF0\\x9F\\x8E\\x1B"},
  };
  for (const auto& [path, shown] : cases) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(printablePath(path), shown);
  }
}

TEST(ReportedPath, QuotesAPathWithABlankAtEitherEnd) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"CALLER.LOG", "CALLER.LOG"},
      {"CALLER.LOG ", "\"CALLER.LOG \""},
      {" CALLER.LOG", "\" CALLER.LOG\""},
      {" ", "\" \""},
      {"MY LOGS/CALLER.LOG", "MY LOGS/CALLER.LOG"},
      {"", ""},
      // A tab is escaped, so it shows without quotes.
      {"CALLER.LOG\t", "CALLER.LOG\\x09"},
      {" \x1B[2J", "\" \\x1B[2J\""},
  };
  for (const auto& [path, shown] : cases) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(reportedPath(path), shown);
  }
}

TEST(DescribeFileFailure, NamesTheOperationThePathAndAFolder) {
  constexpr FileOperation kOpenRead = FileOperation::kOpenForReading;
  constexpr FileOperation kOpenWrite = FileOperation::kOpenForWriting;
  struct DescribeCase {
    const char* message;
    FileOperation operation;
    std::string path;
    std::string folder;
    std::string report;
  };
  const std::vector<DescribeCase> cases = {
      {"File not found", kOpenRead, "doors.cfg", "",
       "File not found (reading doors.cfg)"},
      {"Device I/O error", FileOperation::kRead, "C:\\BBS\\CALLER.LOG", "",
       "Device I/O error (reading C:\\BBS\\CALLER.LOG)"},
      {"Path not found", kOpenWrite, "nowhere/MONO.BBS", "",
       "Path not found (writing nowhere/MONO.BBS)"},
      {"Disk full", FileOperation::kWrite, "ANSI.BBS", "",
       "Disk full (writing ANSI.BBS)"},
      {"Permission denied", FileOperation::kWrite, "a\x1B[31m\r", "",
       "Permission denied (writing a\\x1B[31m\\x0D)"},
      {"Path/File access error", kOpenRead,
       "\x9B"
       "1;1H",
       "", "Path/File access error (reading \\x9B1;1H)"},
      {"File not found", kOpenRead, "CALLER.LOG ", "",
       "File not found (reading \"CALLER.LOG \")"},
      // A setting file names the folder it was looked for in.
      {"File not found", kOpenRead, "quenlark.cfg", "/srv/bbs",
       "File not found (reading quenlark.cfg in /srv/bbs)"},
      {"File not found", kOpenRead, "doors.cfg", "C:\\BBS",
       "File not found (reading doors.cfg in C:\\BBS)"},
      {"File not found", kOpenRead, "doors.cfg", "/srv/\xD0\x94\x1B/bbs ",
       "File not found (reading doors.cfg in \"/srv/\xD0\x94\\x1B/bbs \")"},
  };
  for (const DescribeCase& row : cases) {
    SCOPED_TRACE(row.report);
    EXPECT_EQ(describeFileFailure(row.message, row.operation, row.path, row.folder),
              row.report);
  }
}

}  // namespace
}  // namespace quenlark
