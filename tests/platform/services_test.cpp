/*
 * Checks that the shared services can be replaced and restored, that a test program starts on an
 * empty root, and how the taskbar's place is derived. The first tests work on the object behind
 * platform::services(). The taskbar cases pass two rectangles, a screen's full and available
 * geometry, and need no real screen.
 */
#include "platform/services.h"
#include "platform/fixed_paths.h"
#include "support/test_name.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

TEST(Services, ResetRestoresTheBuiltInRootAndServices) {
  // A copy, not a reference: a reference would follow the changes below and the comparisons would
  // prove nothing.
  const platform::Services defaults = platform::services();
  ASSERT_FALSE(defaults.root.isEmpty());
  platform::Files otherFiles;
  platform::services().root = "/elsewhere";
  platform::services().files = &otherFiles;
  // Also takes out the pointer to otherFiles, which would dangle once this test returns.
  platform::resetServices();
  EXPECT_EQ(platform::services().root, defaults.root);
  EXPECT_EQ(platform::services().files, defaults.files);
  EXPECT_EQ(platform::iniFilePath(), defaults.root + "/ConnectionDefs_ZER_OZ.ini");
}

// Test programs never see the machine's installed desk: their root is an
// empty directory of their own.
TEST(Services, TestProgramsStartOnAnEmptyRootOfTheirOwn) {
  const QString root = platform::services().root;
  EXPECT_TRUE(root.startsWith(QDir::tempPath())) << root.toStdString();
  EXPECT_TRUE(QDir(root).isEmpty()) << root.toStdString();
}

struct TaskbarCase {
  const char* edge;
  QRect geometry;
  QRect available;
  QRect expected;
};

class Taskbar : public testing::TestWithParam<TaskbarCase> {};

TEST_P(Taskbar, IsWhatTheAvailableGeometryLeavesOut) {
  const TaskbarCase& c = GetParam();
  const QRect taskbar = platform::taskbarRectBetween(c.geometry, c.available);
  EXPECT_EQ(taskbar, c.expected) << c.edge;
  EXPECT_EQ(taskbar.height(), c.expected.height()) << c.edge;
}

// At the bottom edge, 1080 rows less 1040 available leave 40, starting at y 1040. The second
// screen shows that the offset is kept: x stays 1920. With nothing left out the result is a null
// rectangle.
INSTANTIATE_TEST_SUITE_P(
    Edges, Taskbar,
    testing::Values(
        TaskbarCase{"bottom", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {0, 1040, 1920, 40}},
        TaskbarCase{"top", {0, 0, 1920, 1080}, {0, 40, 1920, 1040}, {0, 0, 1920, 40}},
        TaskbarCase{"left", {0, 0, 1920, 1080}, {60, 0, 1860, 1080}, {0, 0, 60, 1080}},
        TaskbarCase{"right", {0, 0, 1920, 1080}, {0, 0, 1860, 1080}, {1860, 0, 60, 1080}},
        TaskbarCase{
            "second screen", {1920, 0, 1280, 1024}, {1920, 0, 1280, 994}, {1920, 994, 1280, 30}},
        TaskbarCase{"none", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {}}),
    testsupport::NameFrom<&TaskbarCase::edge>());

}  // namespace
