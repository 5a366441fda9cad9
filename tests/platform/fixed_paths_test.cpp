/*
 * Sets an installation root and checks that the paths of the settings, database, client libraries,
 * logs and romaneios are built from it.
 */
#include "platform/fixed_paths.h"
#include "platform/services.h"

#include <gtest/gtest.h>

namespace {

class FixedPaths : public testing::Test {
 protected:
  // The root lives in the shared services object, so without the reset it would carry over into
  // later tests of the program.
  void TearDown() override { platform::resetServices(); }
};

TEST_F(FixedPaths, LieBelowTheRoot) {
  platform::services().root = "/srv/zer_oz";
  EXPECT_EQ(platform::iniFilePath(), "/srv/zer_oz/ConnectionDefs_ZER_OZ.ini");
  EXPECT_EQ(platform::salesDatabasePath(), "/srv/zer_oz/DadosFB/DADOS.FDB");
  EXPECT_EQ(platform::fixedClientLibraryPath(), "/srv/zer_oz/Firebird_5_0/WOW64/libfbclient.so");
  EXPECT_EQ(platform::designedClientLibraryPath(), "/srv/zer_oz/Firebird/WOW64/libfbclient.so");
  EXPECT_EQ(platform::installationSettingsPath(), "/srv/zer_oz/Expedicao.conf");
  EXPECT_EQ(platform::logDirectoryPath(), "/srv/zer_oz/Log");
  EXPECT_EQ(platform::romaneioDirectoryPath(), "/srv/zer_oz/Romaneios");
}

}  // namespace
