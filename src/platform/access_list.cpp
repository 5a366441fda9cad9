/*
 * Scans the entries in order and stops at the first one that leaves the file open; a present but
 * empty list passes, as it grants nothing.
 */
#include "platform/access_list.h"

namespace platform {

bool onlyOwnerMayAccess(const AccessList& list) {
  if (!list.present) return false;
  for (const AccessEntry& entry : list.entries) {
    if (entry.inheritOnly) continue;
    if (entry.type == AccessEntry::Type::Denied) continue;
    if (entry.type != AccessEntry::Type::Allowed) return false;
    if (entry.mask == 0) continue;
    if (entry.trustee == AccessEntry::Trustee::Other) return false;
  }
  return true;
}

}  // namespace platform
