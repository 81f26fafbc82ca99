// Who besides root may change a file, from its owner, mode and ACL.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/root_guard_linux.h"

namespace quenlark {
namespace {

using Kind = OtherWriter::Kind;

// Checks otherWriter against a table of files, each given as owner, group, mode and ACL bytes, so
// no real file or root account is needed. An Entry is one ACL entry before encoding, and
// accessList turns a list of them into the string a case passes on. The ACLs are built first, then
// the cases pair them with modes; for each complete ACL the mode's group digit repeats its mask,
// as Linux shows it.
struct Entry {
  std::uint16_t tag, permissions;
  std::uint32_t id;
};

// An ACL in the kernel's little-endian xattr form, version 2.
std::string accessList(const std::vector<Entry>& entries, std::uint32_t version = 2) {
  std::string bytes;
  // Writes the low byte first whatever the host's byte order: put(0x10, 2) appends 10 00.
  auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  // Four bytes of version, then eight for each entry: five entries make 44 bytes.
  put(version, 4);
  for (const Entry& entry : entries) {
    put(entry.tag, 2);
    put(entry.permissions, 2);
    put(entry.id, 4);
  }
  return bytes;
}

// The tag values Linux uses. The mask limits kUser, kGroupObject and kGroup entries, but not
// kUserObject or kOther.
constexpr std::uint16_t kUserObject = 1, kUser = 2, kGroupObject = 4, kGroup = 8,
                        kMask = 0x10, kOther = 0x20;
// The id Linux gives entries that name nobody; 0 would mean root.
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

TEST(OtherWriter, FromOwnerModeAndAcl) {
  const std::string plain;
  const std::string namedWriter = accessList({{kUserObject, 6, kNoId},
                                              {kUser, 6, 1000},
                                              {kGroupObject, 4, kNoId},
                                              {kMask, 6, kNoId},
                                              {kOther, 4, kNoId}});
  // As namedWriter but with m::r: the named user's 6 & 4 leaves 4, read without write.
  const std::string maskedOff = accessList({{kUserObject, 6, kNoId},
                                            {kUser, 6, 1000},
                                            {kGroupObject, 4, kNoId},
                                            {kMask, 4, kNoId},
                                            {kOther, 4, kNoId}});
  const std::string namedGroup = accessList({{kUserObject, 6, kNoId},
                                             {kGroupObject, 4, kNoId},
                                             {kGroup, 7, 50},
                                             {kMask, 7, kNoId},
                                             {kOther, 4, kNoId}});
  // Both named entries keep write after the mask, but id 0 is root, who is not another user.
  const std::string rootEntries = accessList({{kUserObject, 6, kNoId},
                                              {kUser, 6, 0},
                                              {kGroupObject, 4, kNoId},
                                              {kGroup, 6, 0},
                                              {kMask, 6, kNoId},
                                              {kOther, 4, kNoId}});
  // The other users' entry is not filtered by the mask: o::rw with m::r
  // lets every user write.
  const std::string otherPastMask = accessList({{kUserObject, 6, kNoId},
                                                {kUser, 4, 1000},
                                                {kGroupObject, 4, kNoId},
                                                {kMask, 4, kNoId},
                                                {kOther, 6, kNoId}});
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::string list;
    OtherWriter expected;
    // The user the run works as, whose own files and named entries do not count. Rows that leave
    // it out run as root.
    uid_t self = 0;
  };
  // An expected {} means nobody else may write. A foreign owner counts even at 0555, since an
  // owner can change the mode. With an ACL the mode's group digit is the mask, so 0764 with
  // namedWriter does not let group 100 write: its own entry holds 4. An ACL that cannot be
  // understood counts as open to everyone; substr(0, 9) keeps the version and one byte of the
  // first entry.
  const std::vector<Case> cases = {
      {"root's, 0755", 0, 0, 0755, plain, {}},
      {"another owner, even 0555", 1000, 0, 0555, plain, {Kind::kUser, 1000}},
      {"root's group may write", 0, 0, 0775, plain, {}},
      {"another group may write", 0, 100, 0775, plain, {Kind::kGroup, 100}},
      {"another group may only read", 0, 100, 0755, plain, {}},
      {"every user may write", 0, 0, 0777, plain, {Kind::kEveryone, 0}},
      {"sticky and open to all: still open", 0, 0, 01777, plain, {Kind::kEveryone, 0}},
      {"a named user may write", 0, 100, 0764, namedWriter, {Kind::kUser, 1000}},
      {"a named user masked off", 0, 100, 0744, maskedOff, {}},
      {"a named group may write", 0, 100, 0774, namedGroup, {Kind::kGroup, 50}},
      {"named entries for root only", 0, 0, 0764, rootEntries, {}},
      {"an ACL of an unknown version",
       0,
       0,
       0755,
       accessList({}, 3),
       {Kind::kEveryone, 0}},
      {"a cut-off ACL", 0, 0, 0755, namedWriter.substr(0, 9), {Kind::kEveryone, 0}},
      {"o::rw past m::r", 0, 100, 0746, otherPastMask, {Kind::kEveryone, 0}},
      {"the run's own folder", 1000, 1000, 0755, plain, {}, 1000},
      {"the run's own, another owner",
       1001,
       1000,
       0755,
       plain,
       {Kind::kUser, 1001},
       1000},
      {"a named entry for the run's user", 0, 100, 0764, namedWriter, {}, 1000},
      {"a named entry for another user",
       0,
       100,
       0764,
       namedWriter,
       {Kind::kUser, 1000},
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(otherWriter(c.owner, c.group, c.mode, c.list, c.self), c.expected);
  }
}

}  // namespace
}  // namespace quenlark
