/*
 * Refuses a settings file that others may access, by throwing; a normal return means the check
 * passed. On Windows the owner and access list are read from the open handle, translated into an
 * AccessList and judged by onlyOwnerMayAccess; elsewhere the mode bits decide. A failure to read
 * the permissions is refused as well, with its own message.
 */
#include "platform/owner_only_file.h"

#include "platform/access_list.h"

#include <stdexcept>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <aclapi.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace platform {

namespace {

[[noreturn]] void refuse(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

[[noreturn]] void cannotCheck(const QString& path) {
  refuse(QStringLiteral("Não foi possível verificar as permissões do arquivo de configuração da "
                        "instalação %1.")
             .arg(path));
}

#ifdef Q_OS_WIN

// The owner is compared first, so a file owned by SYSTEM or Administrators reports Owner for that
// SID.
AccessEntry::Trustee trusteeOf(PSID sid, PSID owner) {
  if (EqualSid(sid, owner)) return AccessEntry::Trustee::Owner;
  if (IsWellKnownSid(sid, WinLocalSystemSid)) return AccessEntry::Trustee::System;
  if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) return AccessEntry::Trustee::Administrators;
  return AccessEntry::Trustee::Other;
}

// The file's list as access_list.h describes it; false when an entry cannot
// be read.
bool readAccessList(PACL dacl, PSID owner, AccessList& list) {
  // In Windows a null list lets everyone in, while an empty one lets nobody in. The null case
  // counts as read successfully, so the refusal comes from onlyOwnerMayAccess.
  list.present = dacl != nullptr;
  if (dacl == nullptr) return true;
  ACL_SIZE_INFORMATION size{};
  if (!GetAclInformation(dacl, &size, sizeof size, AclSizeInformation)) return false;
  for (DWORD i = 0; i < size.AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(dacl, i, &raw)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(raw);
    // Entries of other kinds keep Type::Other and are still added, so that onlyOwnerMayAccess sees
    // them and refuses unless they are inherit-only.
    AccessEntry entry;
    entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
    // Allowed and denied entries share their layout: mask, then the SID.
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
      auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(raw);
      entry.type = header->AceType == ACCESS_ALLOWED_ACE_TYPE ? AccessEntry::Type::Allowed
                                                              : AccessEntry::Type::Denied;
      entry.mask = allowed->Mask;
      entry.trustee = trusteeOf(reinterpret_cast<PSID>(&allowed->SidStart), owner);
    }
    list.entries.push_back(entry);
  }
  return true;
}

void checkOwnerOnly(const QFile& file, const QString& path) {
  // Works on the open handle, not the path, so the permissions checked belong to the very file
  // whose bytes are read afterwards. The file must be open.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
  if (handle == INVALID_HANDLE_VALUE) cannotCheck(path);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    cannotCheck(path);
  AccessList list;
  const bool read = readAccessList(dacl, owner, list);
  // owner and dacl point into descriptor, so it is freed only after readAccessList has copied what
  // it needs, and before any of the throws below, which would leak it.
  LocalFree(descriptor);
  if (!read) cannotCheck(path);
  // arg fills both "%1" places with the path; "%USERNAME%" is no numbered place and is left for
  // the operator's shell to expand.
  if (!onlyOwnerMayAccess(list))
    refuse(QStringLiteral("O arquivo de configuração da instalação %1 pode ser acessado por "
                          "outros usuários além do dono. Restrinja o acesso com o comando: "
                          "icacls \"%1\" /inheritance:r /grant:r \"%USERNAME%:F\" "
                          "/grant:r *S-1-5-18:F /grant:r *S-1-5-32-544:F")
               .arg(path));
}

#else

void checkOwnerOnly(const QFile& file, const QString& path) {
  struct stat status {};
  if (fstat(file.handle(), &status) != 0) cannotCheck(path);
  // Any group or other bit is enough: mode 0600 passes, while 0640 leaves 0040 after the mask and
  // is refused.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    refuse(QStringLiteral("O arquivo de configuração da instalação %1 pode ser acessado por "
                          "outros usuários além do dono. Restrinja o acesso com o comando: "
                          "chmod 600 %1")
               .arg(path));
}

#endif

}  // namespace

void requireOwnerOnly(const QFile& file, const QString& path) {
  checkOwnerOnly(file, path);
}

}  // namespace platform
