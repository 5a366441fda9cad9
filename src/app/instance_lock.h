#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// One copy of the program per installation root: the first takes the lock
// file and keeps it until it ends; a second one finds it held and is refused,
// told which process holds it. A lock left by a copy that died is taken
// over (the process it names is gone). A root where the file cannot be made
// at all (missing, read-only) holds no lock: that is logged, and start-up goes
// on, to explain the root itself.
class InstanceLock {
 public:
  explicit InstanceLock(const QString& path);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // False when another copy holds the lock.
  bool acquired() const { return acquired_; }
  // The operator's words for a refused copy.
  QString refusal() const;

 private:
  std::unique_ptr<QLockFile> file_;
  bool acquired_ = true;
  qint64 holder_ = 0;
};
