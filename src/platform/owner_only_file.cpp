/*
 * Decides whether an open file that holds secrets may be used, and throws with the reason and the
 * command to run when it may not. requireProtectedSecret calls the check() built for the platform,
 * which reads ownership and permissions through the open handle, restates them in the neutral
 * terms of access_list.h and takes the verdict of judgeSecretFile. require() then returns for an
 * accepted verdict or composes the message, with fix() supplying the remedy. Permissions that
 * cannot be read end in the same exception type, so a failed query does not pass for an accepted
 * file.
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
#include <memory>
#else
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#endif

namespace platform {

namespace {

// toStdString encodes as UTF-8, so whoever shows what() has to decode it as UTF-8 to keep the
// accents. As it never returns, check() can call it through cannotCheck and go on without a return
// of its own.
[[noreturn]] void refuse(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

[[noreturn]] void cannotCheck(const QString& path) {
  refuse(QStringLiteral("Não foi possível verificar as permissões do arquivo de configuração da "
                        "instalação %1.")
             .arg(path));
}

const QString kGroup = QString::fromUtf16(kOperatorsGroup);

// How to put the file into one of the accepted forms, as the platform's
// commands say it.
QString fix(SecretAccess access, const QString& path) {
#ifdef Q_OS_WIN
  // The * tells icacls that a numeric SID follows, which works whatever the display language calls
  // SYSTEM (S-1-5-18) and the Administrators (S-1-5-32-544). /inheritance:r drops the inherited
  // entries and /grant:r replaces earlier grants to the same account instead of adding to them.
  const QString operatorsRead =
      QStringLiteral(
          "icacls \"%1\" /inheritance:r /grant:r *S-1-5-18:F /grant:r *S-1-5-32-544:F "
          "/grant:r %2:R")
          .arg(path, kGroup);
  switch (access) {
    case SecretAccess::OperatorsMayWrite:
      return QStringLiteral("No prompt de administrador, deixe ao grupo só a leitura: %1")
          .arg(operatorsRead);
    case SecretAccess::OwnerIsAnOperator:
      return QStringLiteral(
                 "No prompt de administrador, passe-o aos Administradores: "
                 "icacls \"%1\" /setowner *S-1-5-32-544")
          .arg(path);
    // %USERNAME% survives arg(), which replaces only a % followed by a digit, and is left for the
    // command prompt to expand.
    default:
      return QStringLiteral(
                 "Restrinja o acesso com o comando: icacls \"%1\" /inheritance:r "
                 "/grant:r \"%USERNAME%:F\" /grant:r *S-1-5-18:F /grant:r "
                 "*S-1-5-32-544:F (o operador dono do arquivo, sozinho no "
                 "computador) ou, para os operadores do grupo %2, no prompt de "
                 "administrador: icacls \"%1\" /setowner *S-1-5-32-544 e %3")
          .arg(path, kGroup, operatorsRead);
  }
#else
  switch (access) {
    case SecretAccess::OperatorsMayWrite:
      return QStringLiteral("Deixe ao grupo só a leitura: sudo chmod 640 %1").arg(path);
    case SecretAccess::OwnerIsAnOperator:
      return QStringLiteral("Passe-o ao root: sudo chown root %1").arg(path);
    default:
      return QStringLiteral(
                 "Restrinja o acesso com o comando: chmod 600 %1 (o operador dono do "
                 "arquivo, sozinho no computador) ou, para os operadores do grupo "
                 "%2: sudo chown root:%2 %1 && sudo chmod 640 %1")
          .arg(path, kGroup);
  }
#endif
}

// The two verdicts with a case here are the two that fix() singles out, so that problem and remedy
// speak of the same thing. A verdict given its own case in one switch needs one in the other.
void require(SecretAccess access, const QString& path) {
  if (accepted(access)) return;
  QString problem;
  switch (access) {
    case SecretAccess::OperatorsMayWrite:
      problem = QStringLiteral("pode ser alterado pelo grupo %1").arg(kGroup);
      break;
    case SecretAccess::OwnerIsAnOperator:
      problem = QStringLiteral(
                    "é lido pelo grupo %1, mas pertence a um operador, que pode mudar "
                    "quem o lê")
                    .arg(kGroup);
      break;
    default:
      problem = QStringLiteral("pode ser acessado por outros usuários além do dono");
      break;
  }
  // The three values go in with a single arg() call, which replaces the markers in one pass: a
  // path that itself contains "%2" stays as it is.
  refuse(QStringLiteral("O arquivo de configuração da instalação %1 %2. %3")
             .arg(path, problem, fix(access, path)));
}

#ifdef Q_OS_WIN

// readAccessList copies the mask of an entry unchanged, so the platform-neutral constants must
// have the very bits of the Windows headers. A difference stops the build here instead of
// misjudging files.
static_assert(rights::kReadData == FILE_READ_DATA && rights::kWriteData == FILE_WRITE_DATA &&
              rights::kAppendData == FILE_APPEND_DATA && rights::kExecute == FILE_EXECUTE &&
              rights::kReadExtendedAttributes == FILE_READ_EA &&
              rights::kReadAttributes == FILE_READ_ATTRIBUTES &&
              rights::kReadControl == READ_CONTROL && rights::kSynchronize == SYNCHRONIZE &&
              rights::kGenericRead == GENERIC_READ && rights::kGenericExecute == GENERIC_EXECUTE);
// OR-ing in the two generic masks changes nothing only if kReadOnly already holds all their bits:
// an entry granted plain read and execute then has no bit outside kReadOnly.
static_assert((rights::kReadOnly | FILE_GENERIC_READ | FILE_GENERIC_EXECUTE) == rights::kReadOnly);

// The machine's own group kOperatorsGroup; empty when the machine has none
// (a group of that name in a domain is not it).
std::unique_ptr<BYTE[]> operatorsGroupSid() {
  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD computerSize = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(computer, &computerSize)) return nullptr;
  const auto* name = reinterpret_cast<const wchar_t*>(kOperatorsGroup);
  DWORD sidSize = 0;
  DWORD domainSize = 0;
  SID_NAME_USE use{};
  // The first call passes no buffers and is expected to fail; it is made for the two sizes it
  // leaves behind. Sizes still at zero mean that the name was not found.
  LookupAccountNameW(nullptr, name, nullptr, &sidSize, nullptr, &domainSize, &use);
  if (sidSize == 0 || domainSize == 0) return nullptr;
  auto sid = std::make_unique<BYTE[]>(sidSize);
  auto domain = std::make_unique<wchar_t[]>(domainSize);
  if (!LookupAccountNameW(nullptr, name, sid.get(), &sidSize, domain.get(), &domainSize, &use))
    return nullptr;
  // A local group is of type alias and carries the computer's name as its domain, compared without
  // regard to case. A user of the same name fails the first test, a built-in alias (domain
  // BUILTIN) the second.
  if (use != SidTypeAlias || _wcsicmp(domain.get(), computer) != 0) return nullptr;
  return sid;
}

// A null `operators`, from a machine without the group, matches nothing, so no entry can count as
// Operators there.
AccessEntry::Trustee kindOf(PSID sid, PSID operators) {
  if (IsWellKnownSid(sid, WinLocalSystemSid)) return AccessEntry::Trustee::System;
  if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) return AccessEntry::Trustee::Administrators;
  if (operators != nullptr && EqualSid(sid, operators)) return AccessEntry::Trustee::Operators;
  return AccessEntry::Trustee::Other;
}

// The special kinds win over ownership: in a file owned by the Administrators, their entry is
// reported as Administrators and not as Owner.
AccessEntry::Trustee trusteeOf(PSID sid, PSID owner, PSID operators) {
  const AccessEntry::Trustee kind = kindOf(sid, operators);
  if (kind != AccessEntry::Trustee::Other) return kind;
  return EqualSid(sid, owner) ? AccessEntry::Trustee::Owner : kind;
}

// The file's list as access_list.h describes it; false when an entry cannot
// be read.
bool readAccessList(PACL dacl, PSID owner, PSID operators, AccessList& list) {
  // A null list and an empty one are opposites in Windows: null lets everyone in, while a list of
  // zero entries lets nobody in. The first is therefore recorded as not present, and counts as
  // read successfully.
  list.present = dacl != nullptr;
  const AccessEntry::Trustee ownerKind = kindOf(owner, operators);
  list.owner = ownerKind == AccessEntry::Trustee::Other ? AccessEntry::Trustee::Owner : ownerKind;
  if (dacl == nullptr) return true;
  ACL_SIZE_INFORMATION size{};
  if (!GetAclInformation(dacl, &size, sizeof size, AclSizeInformation)) return false;
  for (DWORD i = 0; i < size.AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(dacl, i, &raw)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(raw);
    // An entry of another type is appended too, with just inheritOnly filled in, so the list keeps
    // one element for each entry of the file.
    AccessEntry entry;
    entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
    // Allowed and denied entries share their layout: mask, then the SID.
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
      auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(raw);
      entry.type = header->AceType == ACCESS_ALLOWED_ACE_TYPE ? AccessEntry::Type::Allowed
                                                              : AccessEntry::Type::Denied;
      entry.mask = allowed->Mask;
      entry.trustee = trusteeOf(reinterpret_cast<PSID>(&allowed->SidStart), owner, operators);
    }
    list.entries.push_back(entry);
  }
  return true;
}

void check(const QFile& file, const QString& path) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
  // Asking through the open handle, not the path, judges the very file that will be read, even if
  // the name has since come to mean another one.
  if (handle == INVALID_HANDLE_VALUE) cannotCheck(path);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    cannotCheck(path);
  const std::unique_ptr<BYTE[]> operators = operatorsGroupSid();
  AccessList list;
  const bool read = readAccessList(dacl, owner, operators.get(), list);
  // `owner` and `dacl` point into the descriptor, so it is freed after readAccessList has used
  // them, and before cannotCheck or require can throw past it.
  LocalFree(descriptor);
  if (!read) cannotCheck(path);
  require(judgeSecretFile(list), path);
}

#else

void check(const QFile& file, const QString& path) {
  struct stat status {};
  if (fstat(file.handle(), &status) != 0) cannotCheck(path);
  const struct group* operators = getgrnam(QString(kGroup).toLocal8Bit().constData());
  PosixOwnership ownership;
  // Keeps the nine permission bits and drops the file type: a regular file of mode 0100640 gives
  // 0640.
  ownership.mode = status.st_mode & 0777;
  ownership.ownerIsRoot = status.st_uid == 0;
  ownership.groupIsOperators = operators != nullptr && operators->gr_gid == status.st_gid;
  // With size 0 the call copies nothing and answers the attribute's length, so zero or more means
  // that an ACL exists. It matters because the group bits of the mode then show the ACL's mask and
  // no longer the group's own rights.
  ownership.extendedAcl = fgetxattr(file.handle(), "system.posix_acl_access", nullptr, 0) >= 0;
  require(judgeSecretFile(accessListOfMode(ownership)), path);
}

#endif

}  // namespace

void requireProtectedSecret(const QFile& file, const QString& path) {
  check(file, path);
}

}  // namespace platform
