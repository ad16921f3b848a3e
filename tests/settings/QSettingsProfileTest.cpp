#include "settings/QSettingsProfile.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace rimbalo {
namespace {

TEST(QSettingsProfileTest, LivesUnderTheConfigFolderInSectionLast) {
  QSettings(QStringLiteral("Orvenhaus"), QStringLiteral("Rimbalo")).clear();
  {
    QSettingsProfile profile;
    profile.WriteInt("NamePos", 1);
    profile.WriteText("NowText", "");
    profile.WriteBytes("OnOff", {1, 0, 2});
  }
  const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                       "/Orvenhaus/Rimbalo.conf";
  EXPECT_TRUE(file.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME"))) << file.toStdString();
  ASSERT_TRUE(QFile::exists(file));
  QSettingsProfile profile;
  EXPECT_EQ(profile.ReadInt("NamePos"), 1);
  EXPECT_EQ(profile.ReadText("NowText"), std::string());  // stored empty, not absent
  EXPECT_FALSE(profile.ReadText("Path"));
  EXPECT_EQ(profile.ReadBytes("OnOff"), (std::vector<uint8_t>{1, 0, 2}));
  EXPECT_FALSE(profile.ReadInt("Max"));
}

}  // namespace
}  // namespace rimbalo

// Runs inside one core application object, with the store under a temporary configuration
// folder so no user's settings are read or written. No display is needed.
int main(int argc, char** argv) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QDir(config.path()).absolutePath().toLocal8Bit());
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Rimbalo"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
