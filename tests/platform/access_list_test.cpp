/*
 * Checks the verdict on who may reach a file that holds a secret, using access lists built in
 * memory, so no file is created. The small builders allow, deny, inheritedOnlyBelow and list put
 * an AccessList together, and judgeSecretFile reduces it to one SecretAccess value. The second
 * test starts from a PosixOwnership, which accessListOfMode first translates into the same kind of
 * list, so both platforms meet one decision. Both tests are tables whose rows share nothing but
 * constants, so a new rule is a new row and the order of the rows is free.
 */
#include "platform/access_list.h"

#include <gtest/gtest.h>

using platform::AccessEntry;
using platform::AccessList;
using platform::accessListOfMode;
using platform::judgeSecretFile;
using platform::PosixOwnership;
using platform::SecretAccess;
using Trustee = AccessEntry::Trustee;
using Type = AccessEntry::Type;

namespace {

// icacls' F, M, RX, R and W, as Windows stores them on a file.
constexpr std::uint32_t kFullControl = 0x001F01FF;
// Full control less 0x000C0040. The missing bits include the right to change the permissions, so
// modifying has to be recognised as writing by its own bits.
constexpr std::uint32_t kModify = 0x001301BF;
// kRead plus the single bit 0x20, so it must still count as reading only.
constexpr std::uint32_t kReadAndExecute = 0x001200A9;
constexpr std::uint32_t kRead = 0x00120089;
// Shares one bit with kRead: 0x00120089 & 0x00100116 is 0x00100000. An overlap with this mask is
// therefore no proof of writing; a judge that took it for one would turn the rows expecting
// OperatorsRead into OperatorsMayWrite.
constexpr std::uint32_t kWrite = 0x00100116;
constexpr std::uint32_t kChangePermissions = 0x00040000;  // WRITE_DAC
// The generic rights are single high bits outside the masks above: 0x10000000 & 0x001F01FF is 0.
// They have to be tested for by themselves, or a group holding a right to everything would look as
// if it held none.
constexpr std::uint32_t kGenericRead = 0x80000000;
constexpr std::uint32_t kGenericAll = 0x10000000;

// Full control unless a mask is given, so a row that names no mask tests the widest grant.
AccessEntry allow(Trustee trustee, std::uint32_t mask = kFullControl) {
  return {Type::Allowed, trustee, false, mask};
}

// Denies every right in kFullControl. The row using it shows that a denial of Other is not
// mistaken for a grant to Other, although trustee and mask are the same as in allow.
AccessEntry deny(Trustee trustee) {
  return {Type::Denied, trustee, false, kFullControl};
}

// Works on its own copy, so an entry passed in, even a shared constant, keeps its flag. Such an
// entry applies to what is created below and not to the object that carries it.
AccessEntry inheritedOnlyBelow(AccessEntry entry) {
  entry.inheritOnly = true;
  return entry;
}

AccessList list(Trustee owner, std::vector<AccessEntry> entries) {
  AccessList l;
  // An absent list and an empty one are opposites. AccessList{} is not present and is expected to
  // be open to others, while list(Trustee::Owner, {}) is present, grants nobody anything and is
  // expected to be OwnerOnly.
  l.present = true;
  l.owner = owner;
  l.entries = std::move(entries);
  return l;
}

// These two hold full control in many rows without changing the verdict: the system and the
// administrators do not count as others.
const AccessEntry kSystem = allow(Trustee::System);
const AccessEntry kAdministrators = allow(Trustee::Administrators);

// A grant to Other outranks the rest: with Operators and Other both reading, the verdict is
// OthersMayAccess and not OperatorsRead. Ownership matters even without a grant, because a Windows
// owner can change the permissions of the file; a file owned by Operators is OwnerIsAnOperator
// although no entry names them.
TEST(AccessList, TheOwnersAloneOrTheOperatorsToReadFromTheAdministrators) {
  const struct {
    const char* what;
    // A default AccessEntry{} stands for an entry whose kind is not understood. It is expected to
    // count as access by others, so that the unknown leads to refusal.
    AccessList list;
    SecretAccess verdict;
  } cases[] = {
      // A desk of one operator, the file that operator's.
      {"the list icacls leaves for the owner",
       list(Trustee::Owner, {allow(Trustee::Owner), kSystem, kAdministrators}),
       SecretAccess::OwnerOnly},
      {"the owner alone", list(Trustee::Owner, {allow(Trustee::Owner)}), SecretAccess::OwnerOnly},
      {"an empty list: nobody but the owner's implicit rights", list(Trustee::Owner, {}),
       SecretAccess::OwnerOnly},
      {"no list at all: open to everyone", AccessList{}, SecretAccess::OthersMayAccess},
      {"Users may read, as inherited from C:\\ZER_OZ",
       list(Trustee::Owner, {allow(Trustee::Owner), allow(Trustee::Other, kReadAndExecute)}),
       SecretAccess::OthersMayAccess},
      {"another account first, the owner after",
       list(Trustee::Owner, {allow(Trustee::Other), allow(Trustee::Owner)}),
       SecretAccess::OthersMayAccess},
      {"a denial of everyone else grants nothing",
       list(Trustee::Owner, {deny(Trustee::Other), allow(Trustee::Owner)}),
       SecretAccess::OwnerOnly},
      {"an entry only for the files created below",
       list(Trustee::Owner, {allow(Trustee::Owner), inheritedOnlyBelow(allow(Trustee::Other))}),
       SecretAccess::OwnerOnly},
      {"an entry of another account that grants no right",
       list(Trustee::Owner, {allow(Trustee::Owner), allow(Trustee::Other, 0)}),
       SecretAccess::OwnerOnly},
      {"an entry of a kind not read (callback, object)",
       list(Trustee::Owner, {allow(Trustee::Owner), AccessEntry{}}), SecretAccess::OthersMayAccess},
      // A machine of several operators: the administrators' file.
      {"the list the README's commands leave",
       list(Trustee::Administrators, {kSystem, kAdministrators, allow(Trustee::Operators, kRead)}),
       SecretAccess::OperatorsRead},
      {"read and execute, or the generic read, are reading",
       list(Trustee::Administrators, {kAdministrators, allow(Trustee::Operators, kReadAndExecute),
                                      allow(Trustee::Operators, kGenericRead)}),
       SecretAccess::OperatorsRead},
      {"owned by SYSTEM", list(Trustee::System, {kSystem, allow(Trustee::Operators, kRead)}),
       SecretAccess::OperatorsRead},
      {"the administrators' alone", list(Trustee::Administrators, {kSystem, kAdministrators}),
       SecretAccess::OwnerOnly},
      {"the operators may only read, Users too",
       list(Trustee::Administrators,
            {kAdministrators, allow(Trustee::Operators, kRead), allow(Trustee::Other, kRead)}),
       SecretAccess::OthersMayAccess},
      {"a group of another name may read",
       list(Trustee::Administrators, {kAdministrators, allow(Trustee::Other, kRead)}),
       SecretAccess::OthersMayAccess},
      {"the operators may modify",
       list(Trustee::Administrators, {kAdministrators, allow(Trustee::Operators, kModify)}),
       SecretAccess::OperatorsMayWrite},
      {"the operators may write, in an entry of its own",
       list(Trustee::Administrators,
            {kAdministrators, allow(Trustee::Operators, kRead), allow(Trustee::Operators, kWrite)}),
       SecretAccess::OperatorsMayWrite},
      {"the operators may change the permissions",
       list(Trustee::Administrators,
            {kAdministrators, allow(Trustee::Operators, kRead | kChangePermissions)}),
       SecretAccess::OperatorsMayWrite},
      {"the operators hold a generic right to everything",
       list(Trustee::Administrators, {allow(Trustee::Operators, kGenericAll)}),
       SecretAccess::OperatorsMayWrite},
      {"a write the operators get only on files created below",
       list(Trustee::Administrators,
            {allow(Trustee::Operators, kRead), inheritedOnlyBelow(allow(Trustee::Operators))}),
       SecretAccess::OperatorsRead},
      {"the operators may read, the owner is one of them",
       list(Trustee::Owner,
            {allow(Trustee::Owner), kAdministrators, allow(Trustee::Operators, kRead)}),
       SecretAccess::OwnerIsAnOperator},
      {"owned by the operators' group",
       list(Trustee::Operators, {kAdministrators, allow(Trustee::Operators, kRead)}),
       SecretAccess::OwnerIsAnOperator},
      {"owned by the operators' group, granted nothing",
       list(Trustee::Operators, {kSystem, kAdministrators}), SecretAccess::OwnerIsAnOperator},
  };
  // EXPECT_EQ lets the remaining rows run after a failure, and the description tells which row it
  // was.
  for (const auto& c : cases) EXPECT_EQ(judgeSecretFile(c.list), c.verdict) << c.what;
}

// The POSIX desk through the same decision: the mode, whether root owns the
// file, whether its group is the operators' and whether it has an ACL.
TEST(AccessList, APosixFileIsJudgedByItsOwnerGroupAndMode) {
  // For example, 0640 gives the group reading. With root as owner and the operators' group that is
  // OperatorsRead, with another group OthersMayAccess, and with an operator as owner
  // OwnerIsAnOperator. In 0700 the group has no bits, so whose group it is does not matter.
  const struct {
    PosixOwnership file;
    // On a file with an ACL the group bits of the mode show the ACL's mask. At 0640 the ACL may
    // let further accounts read, hence OthersMayAccess even for root and the operators' group; at
    // 0600 the mask is empty and named entries grant nothing.
    SecretAccess verdict;
  } cases[] = {
      {{0600, false, false, false}, SecretAccess::OwnerOnly},
      {{0400, false, false, false}, SecretAccess::OwnerOnly},
      {{0700, false, true, false}, SecretAccess::OwnerOnly},
      {{0600, true, false, false}, SecretAccess::OwnerOnly},
      {{0640, false, false, false}, SecretAccess::OthersMayAccess},
      {{0604, false, false, false}, SecretAccess::OthersMayAccess},
      {{0602, false, false, false}, SecretAccess::OthersMayAccess},
      {{0610, false, false, false}, SecretAccess::OthersMayAccess},
      {{0640, true, false, false}, SecretAccess::OthersMayAccess},
      {{0640, true, true, false}, SecretAccess::OperatorsRead},
      {{0440, true, true, false}, SecretAccess::OperatorsRead},
      {{0750, true, true, false}, SecretAccess::OperatorsRead},
      {{0644, true, true, false}, SecretAccess::OthersMayAccess},
      {{0660, true, true, false}, SecretAccess::OperatorsMayWrite},
      {{0620, true, true, false}, SecretAccess::OperatorsMayWrite},
      {{0640, false, true, false}, SecretAccess::OwnerIsAnOperator},
      {{0640, true, true, true}, SecretAccess::OthersMayAccess},
      {{0600, false, false, true}, SecretAccess::OwnerOnly},
  };
  // The mode is printed in octal, as in the table, so a failing row reads like "640 root expedicao
  // with ACL".
  for (const auto& c : cases)
    EXPECT_EQ(judgeSecretFile(accessListOfMode(c.file)), c.verdict)
        << std::oct << c.file.mode << (c.file.ownerIsRoot ? " root" : " operator")
        << (c.file.groupIsOperators ? " expedicao" : " other group")
        << (c.file.extendedAcl ? " with ACL" : "");
}

}  // namespace
