/*
 * Pins the full paths built from the installation root and the account name. Each test sets these
 * in the shared platform::services(), reads the path functions and leaves the fixture to undo the
 * change.
 */
#include "platform/fixed_paths.h"
#include "platform/services.h"

#include <gtest/gtest.h>

namespace {

class FixedPaths : public testing::Test {
 protected:
  // Runs after a failed test too, so a changed root or account does not leak into the next one.
  void TearDown() override { platform::resetServices(); }
};

TEST_F(FixedPaths, LieBelowTheRoot) {
  platform::services().root = "/srv/zer_oz";
  platform::services().account = "operador";
  EXPECT_EQ(platform::iniFilePath(), "/srv/zer_oz/ConnectionDefs_ZER_OZ.ini");
  EXPECT_EQ(platform::salesDatabasePath(), "/srv/zer_oz/DadosFB/DADOS.FDB");
  EXPECT_EQ(platform::fixedClientLibraryPath(), "/srv/zer_oz/Firebird_5_0/WOW64/libfbclient.so");
  EXPECT_EQ(platform::designedClientLibraryPath(), "/srv/zer_oz/Firebird/WOW64/libfbclient.so");
  EXPECT_EQ(platform::installationSettingsPath(), "/srv/zer_oz/Expedicao.conf");
  EXPECT_EQ(platform::logDirectoryPath(), "/srv/zer_oz/Log/operador");
  EXPECT_EQ(platform::romaneioDirectoryPath(), "/srv/zer_oz/Romaneios/operador");
}

// Each operator's folder is one folder of its own below the shared one.
TEST_F(FixedPaths, TheOperatorsFolderIsAPlainFolderName) {
  // A leading dot gets an underscore before it, a trailing dot or space one after it, so ".."
  // becomes "_.._" and cannot climb out of the shared folder. An empty name becomes "_", not the
  // shared folder itself.
  platform::services().root = "/srv/zer_oz";
  const struct {
    const char* account;
    const char* folder;
  } cases[] = {
      {"maria.souza", "maria.souza"},
      {"João Silva", "João Silva"},
      {"..", "_.._"},
      {".oculta", "_.oculta"},
      {"a/b\\c:d", "a_b_c_d"},
      {"", "_"},
      {"fim ", "fim _"},
  };
  for (const auto& c : cases) {
    platform::services().account = QString::fromUtf8(c.account);
    EXPECT_EQ(platform::logDirectoryPath(), QString::fromUtf8("/srv/zer_oz/Log/") + c.folder)
        << c.account;
  }
  platform::services().account = "operador";
  EXPECT_EQ(platform::romaneioDirectoryPath(), "/srv/zer_oz/Romaneios/operador");
}

}  // namespace
