#include "platform/owner_only_file.h"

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

// The well-known accounts besides the owner that may hold the file.
bool isSystemOrAdministrators(PSID sid) {
  return IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

// True when every entry that grants access to the file itself names the
// owner, SYSTEM or Administrators. Entries only inherited by files created
// below do not apply to this one; denials grant nothing.
bool onlyOwnerMayAccess(PACL dacl, PSID owner) {
  if (dacl == nullptr) return false;  // no list: everyone may do everything
  ACL_SIZE_INFORMATION size{};
  if (!GetAclInformation(dacl, &size, sizeof size, AclSizeInformation)) return false;
  for (DWORD i = 0; i < size.AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;  // callback or object entries
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = reinterpret_cast<PSID>(&allowed->SidStart);
    if (allowed->Mask == 0) continue;
    if (!EqualSid(sid, owner) && !isSystemOrAdministrators(sid)) return false;
  }
  return true;
}

void checkOwnerOnly(const QFile& file, const QString& path) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
  if (handle == INVALID_HANDLE_VALUE) cannotCheck(path);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    cannotCheck(path);
  const bool ownerOnly = onlyOwnerMayAccess(dacl, owner);
  LocalFree(descriptor);
  if (!ownerOnly)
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
