#include "core/application.h"

#include <gtest/gtest.h>

#include <memory>

// The screens need the program's own application object, and only one can
// exist at a time.
namespace {

class AmbienteAplicacao : public testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<Application>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char nome_[16] = "test_ui";
  char* argv_[2] = {nome_, nullptr};
  std::unique_ptr<Application> app_;
};

[[maybe_unused]] testing::Environment* const ambiente =
    testing::AddGlobalTestEnvironment(new AmbienteAplicacao);

}  // namespace
