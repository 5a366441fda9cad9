#pragma once

#include "firebird_access/connection.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <memory>

// One throwaway database for a whole suite, and for each test a fresh
// connection to it under Brazilian Portuguese settings.
class SuiteDatabaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { database_ = new testsupport::ScratchDatabase(); }
  static void TearDownTestSuite() {
    delete database_;
    database_ = nullptr;
  }
  void SetUp() override {
    connection_ = std::make_unique<db::Connection>(database_->settings());
    connection_->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
  }
  void TearDown() override { connection_.reset(); }

  inline static testsupport::ScratchDatabase* database_ = nullptr;
  std::unique_ptr<db::Connection> connection_;
};
