/*
 * Runs a table of address texts through db::parseServerAddress and compares host and port, with
 * 3050 as the default port.
 */
#include "firebird_access/server_address.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerAddress, ReadsFirebirdsHostSlashPortForm) {
  const struct {
    const char* text;
    const char* host;
    int port;
  } cases[] = {
      {"servidor", "servidor", 3050},
      {"servidor/3051", "servidor", 3051},
      {" 10.0.0.7/3052 ", "10.0.0.7", 3052},
      {"[::1]/3053", "[::1]", 3053},
      {"[::1]", "[::1]", 3050},
      {"", "", 3050},
      // Not a port number: left for the client library to resolve or refuse.
      {"servidor/gds_db", "servidor/gds_db", 0},
      {"servidor/", "servidor/", 0},
      {"servidor/0", "servidor/0", 0},
      {"servidor/65536", "servidor/65536", 0},
      {"servidor/-5", "servidor/-5", 0},
      {"servidor/+5", "servidor/+5", 0},
  };
  for (const auto& c : cases) {
    // A valid suffix is cut off and becomes the port. Otherwise the whole text stays the host and
    // the port is 0, as with 65536, one above the highest port; a text without a slash gets 3050.
    const db::ServerAddress address = db::parseServerAddress(QString::fromUtf8(c.text), 3050);
    EXPECT_EQ(address.host.toStdString(), c.host) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
  }
}

}  // namespace
