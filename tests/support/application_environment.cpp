#include "core/application.h"

#include <gtest/gtest.h>

#include <memory>

// The program's own application object for every test of a directory that
// links this file: the background actions hand their procedures to its
// thread, the screens need it, and only one can exist at a time.
namespace {

class ApplicationEnvironment : public testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<Application>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "expedicao_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<Application> app_;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
