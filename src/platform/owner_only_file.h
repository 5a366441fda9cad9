#pragma once

#include <QFile>
#include <QString>

namespace platform {

// A file that holds passwords must be readable by its owner alone: anyone
// else who can read it could take them, and anyone who can write it could
// send them to another server. Throws std::runtime_error with a Portuguese
// message saying how to fix it when others may read or write the open
// `file` (`path` names it in the message).
//
// POSIX: no permission bit for group or others. Windows: every entry of the
// file's access list that allows reading or writing names the file's owner,
// SYSTEM or the Administrators group; a file without an access list (open to
// everyone) is refused too. The Windows branch is the only code of the
// program that reads a security descriptor, and it is compiled only there.
void requireOwnerOnly(const QFile& file, const QString& path);

}  // namespace platform
