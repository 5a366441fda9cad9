/*
 * Reduces a file's access rights to one verdict on whether it may hold a secret. accessListOfMode
 * rewrites a POSIX owner, group and mode as a list with Windows' rights; judgeSecretFile takes
 * such a list from either platform. It first gathers what the entries grant to the operators and
 * to others, then tests those findings in a fixed order, others before operators.
 */
#include "platform/access_list.h"

namespace platform {

SecretAccess judgeSecretFile(const AccessList& list) {
  if (!list.present) return SecretAccess::OthersMayAccess;
  using Trustee = AccessEntry::Trustee;
  bool others = false;
  bool operatorsRead = false;
  bool operatorsWrite = false;
  for (const AccessEntry& entry : list.entries) {
    if (entry.inheritOnly) continue;
    if (entry.type == AccessEntry::Type::Denied) continue;
    if (entry.type != AccessEntry::Type::Allowed) return SecretAccess::OthersMayAccess;
    // Mode 0600 gives a group entry and an others entry without rights; counted, they would turn
    // OwnerOnly into OthersMayAccess.
    if (entry.mask == 0) continue;
    switch (entry.trustee) {
      case Trustee::Owner:
      case Trustee::System:
      case Trustee::Administrators:
        break;
      // One bit outside kReadOnly makes the group a writer: mode 0660 brings kWrite, 0640 does
      // not.
      case Trustee::Operators:
        ((entry.mask & ~rights::kReadOnly) != 0 ? operatorsWrite : operatorsRead) = true;
        break;
      case Trustee::Other:
        others = true;
        break;
    }
  }
  if (others) return SecretAccess::OthersMayAccess;
  if (operatorsWrite) return SecretAccess::OperatorsMayWrite;
  // An owner may change the list at will: a file the operators share must
  // not belong to one of them, nor to their group.
  const bool ownerIsAdministration =
      list.owner == Trustee::System || list.owner == Trustee::Administrators;
  // An owner that is the operators' group is refused even if no entry lets it read. Mode 0640 with
  // that group passes when root owns the file, not when another account does.
  if (list.owner == Trustee::Operators || (operatorsRead && !ownerIsAdministration))
    return SecretAccess::OwnerIsAnOperator;
  return operatorsRead ? SecretAccess::OperatorsRead : SecretAccess::OwnerOnly;
}

namespace {

std::uint32_t rightsOfBits(unsigned bits) {
  std::uint32_t mask = 0;
  if ((bits & 4) != 0)
    mask |= rights::kReadData | rights::kReadAttributes | rights::kReadExtendedAttributes |
            rights::kReadControl | rights::kSynchronize;
  if ((bits & 2) != 0) mask |= rights::kWrite;
  if ((bits & 1) != 0) mask |= rights::kExecute;
  return mask;
}

}  // namespace

AccessList accessListOfMode(const PosixOwnership& file) {
  using Trustee = AccessEntry::Trustee;
  AccessList list;
  list.present = true;
  list.owner = file.ownerIsRoot ? Trustee::Administrators : Trustee::Owner;
  list.entries = {
      {AccessEntry::Type::Allowed, list.owner, false, rightsOfBits((file.mode >> 6) & 7)},
      {AccessEntry::Type::Allowed, file.groupIsOperators ? Trustee::Operators : Trustee::Other,
       false, rightsOfBits((file.mode >> 3) & 7)},
      {AccessEntry::Type::Allowed, Trustee::Other, false, rightsOfBits(file.mode & 7)},
  };
  // Group bits of 4 here suffice for OthersMayAccess; bits of 0 make an entry the verdict skips.
  if (file.extendedAcl)
    list.entries.push_back(
        {AccessEntry::Type::Allowed, Trustee::Other, false, rightsOfBits((file.mode >> 3) & 7)});
  return list;
}

}  // namespace platform
