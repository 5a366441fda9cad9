/*
 * Checks the daily log files at two levels. LogFiles is driven directly with chosen timestamps,
 * which shows the change of day and the removal of old files without waiting for either. The last
 * test goes through installLog and Qt's logging categories and reads the resulting file back, so
 * it covers the format of a line.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened reads as empty, so a missing log shows up as a failed comparison.
QString contentOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// Returns void because ASSERT_TRUE needs it; a failure here ends only this helper and not the
// calling test.
void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(LogFiles, OneFilePerDayKeptThirtyDays) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDate today(2026, 12, 21);
  platform::LogFiles files(dir.filePath("Log"));  // created on the first line
  // touch() does not create folders, so the folder has to exist before the old files are planted.
  QDir().mkpath(dir.filePath("Log"));
  // Counted from 2026-12-21 these are 21 November, 22 November and 20 December.
  for (int back : {30, 29, 1}) touch(files.pathFor(today.addDays(-back)));
  touch(dir.filePath("Log/notas.txt"));

  ASSERT_TRUE(files.write(QDateTime(today, QTime(23, 59, 59)), "primeira"));
  ASSERT_TRUE(files.write(QDateTime(today, QTime(23, 59, 59, 500)), "segunda"));
  // The first line of 22 December moves the limit: that day and the 29 before it reach back to 23
  // November, so the file of 22 November goes too.
  ASSERT_TRUE(files.write(QDateTime(today.addDays(1), QTime(0, 0, 1)), "terceira"));

  EXPECT_EQ(contentOf(files.pathFor(today)), "primeira\nsegunda\n");
  EXPECT_EQ(contentOf(files.pathFor(today.addDays(1))), "terceira\n");
  EXPECT_EQ(files.pathFor(today), dir.filePath("Log/expedicao-2026-12-21.log"));
  // Today and the 29 days before it stay; the next day's file takes the 29th.
  EXPECT_FALSE(QFile::exists(files.pathFor(today.addDays(-30))));
  EXPECT_FALSE(QFile::exists(files.pathFor(today.addDays(-29))));
  EXPECT_TRUE(QFile::exists(files.pathFor(today.addDays(-1))));
  EXPECT_TRUE(QFile::exists(dir.filePath("Log/notas.txt")));
}

TEST(LogFiles, AFolderThatCannotBeCreatedIsReported) {
  QTemporaryDir dir;
  // A plain file stands where the parent folder should be, so creating the folder below it fails
  // whatever the account's rights.
  touch(dir.filePath("arquivo"));
  platform::LogFiles files(dir.filePath("arquivo/Log"));
  EXPECT_FALSE(files.write(QDateTime::currentDateTime(), "linha"));
}

TEST(Log, InstalledHandlerWritesTheCategoryAndLevelToTheDaysFile) {
  QTemporaryDir dir;
  platform::installLog(dir.path());
  qCInfo(lcAction).noquote() << "Montando listagem concluída";
  qCWarning(lcStartUp).noquote() << "sem conexão";
  qCDebug(lcAction) << "não aparece";
  // Ends the logging before the file is read and before the temporary folder is removed.
  platform::uninstallLog();

  const QString log = contentOf(platform::LogFiles(dir.path()).pathFor(QDate::currentDate()));
  const QStringList lines = log.split('\n', Qt::SkipEmptyParts);
  // Two lines for three messages: the debug one is not written. ASSERT also guards the indexing
  // below.
  ASSERT_EQ(lines.size(), 2) << log.toStdString();
  EXPECT_TRUE(lines[0].endsWith(" INFO expedicao.action: Montando listagem concluída"))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(" WARNING expedicao.startup: sem conexão"))
      << lines[1].toStdString();
  // Local time to the millisecond leads every line, then the process that
  // wrote it.
  for (const QString& line : lines) {
    // The pattern is 23 characters long, so the process part starts at index 23.
    EXPECT_TRUE(QDateTime::fromString(line.left(23), "yyyy-MM-dd HH:mm:ss.zzz").isValid());
    // Five characters for " pid ", the digits, and one for the space after them: for process 4321
    // that is 10.
    EXPECT_EQ(line.mid(23, 5 + QString::number(QCoreApplication::applicationPid()).size() + 1),
              QString(" pid %1 ").arg(QCoreApplication::applicationPid()))
        << line.toStdString();
  }
}

}  // namespace
