// The UI tests need a Qt application for text layout and drawing: it runs on the offscreen
// platform, so no display is needed, and keeps Qt's runtime folder in a private temporary folder.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

#include "tests/support/TempDir.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    runtime_ = std::make_unique<zorva::test::TempDir>();
    std::filesystem::permissions(runtime_->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime_->path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }
  void TearDown() override {
    app_.reset();
    runtime_.reset();
  }

 private:
  int argc_ = 1;
  char name_[20] = "platform_ui_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<zorva::test::TempDir> runtime_;
  std::unique_ptr<QGuiApplication> app_;
};

[[maybe_unused]] auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
