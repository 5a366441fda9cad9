#pragma once

#include <cstdint>
#include <vector>

// Who may open a file that holds a secret, in a form that holds no Windows or
// POSIX type: the decision below is the same code on every platform.
// owner_only_file.cpp turns Windows' access list of the file into it, and the
// POSIX owner, group and mode through accessListOfMode().
//
// A machine shared by several operator accounts (a terminal server) keeps one
// settings file for all of them: it belongs to the administrators, the local
// group kOperatorsGroup may read it and nobody else may do anything with it.
// A desk of one operator may instead keep it as that operator's alone.
namespace platform {

// The local group of the operators of a shared machine, the same name on
// Windows (net localgroup) and on Linux (groupadd).
inline constexpr const char16_t* kOperatorsGroup = u"expedicao";

// Windows' access rights, with Windows' values (the POSIX side maps its mode
// bits onto them).
namespace rights {
inline constexpr std::uint32_t kReadData = 0x0001;
inline constexpr std::uint32_t kWriteData = 0x0002;
inline constexpr std::uint32_t kAppendData = 0x0004;
inline constexpr std::uint32_t kReadExtendedAttributes = 0x0008;
inline constexpr std::uint32_t kExecute = 0x0020;
inline constexpr std::uint32_t kReadAttributes = 0x0080;
inline constexpr std::uint32_t kReadControl = 0x00020000;
inline constexpr std::uint32_t kSynchronize = 0x00100000;
inline constexpr std::uint32_t kGenericExecute = 0x20000000;
inline constexpr std::uint32_t kGenericRead = 0x80000000;
// What lets its holder read the file and nothing more (icacls' R and RX).
inline constexpr std::uint32_t kReadOnly = kReadData | kReadExtendedAttributes | kExecute |
                                           kReadAttributes | kReadControl | kSynchronize |
                                           kGenericExecute | kGenericRead;
inline constexpr std::uint32_t kWrite = kWriteData | kAppendData;
}  // namespace rights

struct AccessEntry {
  enum class Type { Allowed, Denied, Other };  // Other: callback, object or audit entries
  // Owner: the file's owner when it is none of the others (an account).
  enum class Trustee { Owner, System, Administrators, Operators, Other };

  Type type = Type::Other;
  Trustee trustee = Trustee::Other;
  bool inheritOnly = false;  // applies only to what is created below, not to this file
  std::uint32_t mask = 0;    // the rights the entry grants or denies
};

struct AccessList {
  bool present = false;  // false: the file has no list, and anyone may do anything
  std::vector<AccessEntry> entries;
  // Who owns the file (Owner: an account that is none of the others). The
  // owner may always change the list, whatever the list says.
  AccessEntry::Trustee owner = AccessEntry::Trustee::Owner;
};

enum class SecretAccess {
  OwnerOnly,          // only the owner, SYSTEM and the Administrators are granted anything
  OperatorsRead,      // owned by SYSTEM or the Administrators, the operators may only read it
  OthersMayAccess,    // someone else is granted something, or the list is missing or unread
  OperatorsMayWrite,  // the operators' group is granted more than reading
  OwnerIsAnOperator,  // the operators may read it, but its owner could change that
};

// The file's list as a verdict. Every entry that applies to the file itself
// and grants a right counts; denials grant nothing; an entry of a kind this
// code does not read is taken as open.
SecretAccess judgeSecretFile(const AccessList& list);
inline bool accepted(SecretAccess access) {
  return access == SecretAccess::OwnerOnly || access == SecretAccess::OperatorsRead;
}

// A POSIX file as such a list: the owner's bits for the owner (root standing
// for the Administrators), the group's for kOperatorsGroup when the file's
// group is that group and for someone else otherwise, the others' for
// someone else; with an extended access list (POSIX ACL), someone else
// granted the list's mask (the group's bits then), which bounds what its
// named users and groups get.
struct PosixOwnership {
  unsigned mode = 0;  // the permission bits, 0777 and below
  bool ownerIsRoot = false;
  bool groupIsOperators = false;
  bool extendedAcl = false;
};
AccessList accessListOfMode(const PosixOwnership& file);

}  // namespace platform
