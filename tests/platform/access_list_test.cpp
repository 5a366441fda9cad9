/*
 * Checks the decision whether an access list leaves a file to its owner, using lists built in
 * memory, so no real file or Windows call is involved. The small builders make entries, and the
 * table pairs lists with the expected answer. System and administrators count like the owner,
 * while an entry that grants another account some right on the object itself turns the answer to
 * false.
 */
#include "platform/access_list.h"

#include <gtest/gtest.h>

using platform::AccessEntry;
using platform::AccessList;
using platform::onlyOwnerMayAccess;
using Trustee = AccessEntry::Trustee;
using Type = AccessEntry::Type;

namespace {

constexpr std::uint32_t kFullControl = 0x001F01FF;
constexpr std::uint32_t kReadAndExecute = 0x001200A9;

AccessEntry allow(Trustee trustee, std::uint32_t mask = kFullControl) {
  return {Type::Allowed, trustee, false, mask};
}

AccessEntry deny(Trustee trustee) {
  return {Type::Denied, trustee, false, kFullControl};
}

// Takes the entry by value, so the flag is set on a copy.
AccessEntry inheritedOnlyBelow(AccessEntry entry) {
  entry.inheritOnly = true;
  return entry;
}

TEST(AccessList, OnlyTheOwnerSystemAndAdministratorsMayBeGrantedAnything) {
  const struct {
    const char* what;
    // The leading flag tells whether a list exists: {true, {}} is an empty list and grants
    // nothing, {false, {}} is no list and opens the file to everyone.
    AccessList list;
    bool ownerOnly;
  } cases[] = {
      {"the list icacls leaves",
       {true, {allow(Trustee::Owner), allow(Trustee::System), allow(Trustee::Administrators)}},
       true},
      {"the owner alone", {true, {allow(Trustee::Owner)}}, true},
      {"an empty list: nobody but the owner's implicit rights", {true, {}}, true},
      {"no list at all: open to everyone", {false, {}}, false},
      {"Users may read, as inherited from C:\\ZER_OZ",
       {true, {allow(Trustee::Owner), allow(Trustee::Other, kReadAndExecute)}},
       false},
      {"another account first, the owner after",
       {true, {allow(Trustee::Other), allow(Trustee::Owner)}},
       false},
      {"a denial of everyone else grants nothing",
       {true, {deny(Trustee::Other), allow(Trustee::Owner)}},
       true},
      {"an entry only for the files created below",
       {true, {allow(Trustee::Owner), inheritedOnlyBelow(allow(Trustee::Other))}},
       true},
      {"an entry of another account that grants no right",
       {true, {allow(Trustee::Owner), allow(Trustee::Other, 0)}},
       true},
      {"an entry of a kind not read (callback, object)",
       {true, {allow(Trustee::Owner), AccessEntry{}}},
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(onlyOwnerMayAccess(c.list), c.ownerOnly) << c.what;
}

}  // namespace
