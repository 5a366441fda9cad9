#pragma once

#include <QFile>
#include <QString>

namespace platform {

// A file that holds passwords must be readable only by who needs them, and
// writable only by who is trusted with them: anyone else who can read it
// could take them, and anyone who can write it could send them to another
// server. Throws std::runtime_error with a Portuguese message saying how to
// fix it unless the open `file` (`path` names it in the message) is in one of
// the two forms access_list.h accepts:
//   - the owner's alone (a desk of one operator): Windows, every entry of the
//     file's access list that grants a right names the owner, SYSTEM or the
//     Administrators group; POSIX, no permission bit for group or others;
//   - the operators' to read (a machine of several operator accounts): owned
//     by the Administrators group (POSIX: root), granted to SYSTEM, the
//     Administrators and, for reading only, the local group kOperatorsGroup
//     (POSIX: mode 0640 or less, group kOperatorsGroup).
// A file without an access list (open to everyone) is refused. The Windows
// branch is the only code of the program that reads a security descriptor,
// and it is compiled only there.
void requireProtectedSecret(const QFile& file, const QString& path);

}  // namespace platform
