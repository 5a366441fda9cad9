/*
 * Takes the lock once, in the constructor, and keeps the outcome for the object's life: held,
 * refused because another copy has it, or impossible to create. Only the refusal sets acquired_ to
 * false, so a caller goes on in the other two cases.
 */
#include "app/instance_lock.h"

#include "platform/log.h"

#include <QDir>
#include <QFileInfo>

InstanceLock::InstanceLock(const QString& path) : file_(std::make_unique<QLockFile>(path)) {
  // QLockFile does not create folders; if this fails, tryLock reports it below.
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Never stale by age: a copy that runs for days keeps it.
  file_->setStaleLockTime(0);
  if (file_->tryLock(0)) {
    qCInfo(lcStartUp).noquote()
        << QStringLiteral("Trava de cópia única: %1").arg(QDir::toNativeSeparators(path));
    return;
  }
  if (file_->error() == QLockFile::LockFailedError) {
    QString host, application;
    file_->getLockInfo(&holder_, &host, &application);
    acquired_ = false;
    qCWarning(lcStartUp).noquote()
        << QStringLiteral(
               "Outra cópia do programa já está em execução (processo %1, %2); esta "
               "cópia termina")
               .arg(holder_)
               .arg(QDir::toNativeSeparators(path));
    return;
  }
  qCWarning(lcStartUp).noquote()
      << QStringLiteral("A trava de cópia única %1 não pôde ser criada; o programa segue sem ela")
             .arg(QDir::toNativeSeparators(path));
  file_.reset();
}

InstanceLock::~InstanceLock() = default;

QString InstanceLock::refusal() const {
  // While holder_ is 0 no process is known, and the parentheses are left out.
  const QString process = holder_ > 0 ? QStringLiteral(" (processo %1)").arg(holder_) : QString();
  return QStringLiteral(
             "O programa já está em execução neste computador%1. Use a janela que já está "
             "aberta; esta cópia não será iniciada.")
      .arg(process);
}
