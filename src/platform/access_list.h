#pragma once

#include <cstdint>
#include <vector>

// Who may open a file, as Windows' access list of the file says it, in a
// form that holds no Windows type: the decision below is the same code on
// every platform, and owner_only_file.cpp turns the real list into it.
namespace platform {

struct AccessEntry {
  enum class Type { Allowed, Denied, Other };  // Other: callback, object or audit entries
  enum class Trustee { Owner, System, Administrators, Other };

  Type type = Type::Other;
  Trustee trustee = Trustee::Other;
  bool inheritOnly = false;  // applies only to what is created below, not to this file
  std::uint32_t mask = 0;    // the rights the entry grants or denies
};

struct AccessList {
  bool present = false;  // false: the file has no list, and anyone may do anything
  std::vector<AccessEntry> entries;
};

// True when nobody but the owner, SYSTEM and the Administrators group is
// granted anything on the file: every entry that applies to the file itself
// and grants a right names one of them. Denials grant nothing; an entry of a
// kind this code does not read, or a missing list, is taken as open.
bool onlyOwnerMayAccess(const AccessList& list);

}  // namespace platform
