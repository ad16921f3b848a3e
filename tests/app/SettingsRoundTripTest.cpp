#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>

#include "app/CTovariDlg.h"
#include "app/ColorButton.h"
#include "app/QSettingsProfile.h"
#include "app/SettingsStore.h"
#include "tests/app/RecordingMessages.h"
#include "tests/app/TestData.h"

namespace rimbalo {
namespace {

bool Checked(const CTovariDlg& d, int id) {
  return static_cast<QRadioButton*>(d.Control(id))->isChecked();
}
QString Text(const CTovariDlg& d, int id) {
  return static_cast<QLineEdit*>(d.Control(id))->text();
}
int Month(const CTovariDlg& d) {
  return static_cast<QComboBox*>(d.Control(1023))->currentIndex() + 1;
}
uint32_t Colour(const CTovariDlg& d, int id) {
  return static_cast<ColorButton*>(d.Control(id))->Color();
}

class SettingsRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings(QStringLiteral("Orvenhaus"), QStringLiteral("Rimbalo")).clear();
  }

  QTemporaryDir dir;
  RecordingMessages messages;
};

TEST_F(SettingsRoundTripTest, LivesUnderTheConfigFolderInSectionLast) {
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

TEST_F(SettingsRoundTripTest, FirstStartShowsTheDefaultsAndTheSample) {
  QSettingsProfile profile;
  CTovariDlg d(profile, &messages);
  EXPECT_TRUE(Checked(d, 1005) && !Checked(d, 1003) && !Checked(d, 1004));
  EXPECT_EQ(Month(d), 4);
  EXPECT_TRUE(Checked(d, 1009));
  EXPECT_TRUE(Checked(d, 1012));
  EXPECT_TRUE(Checked(d, 1020));
  EXPECT_EQ(Colour(d, 1021), 255u);
  EXPECT_EQ(Colour(d, 1022), 0xFF0000u);
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  EXPECT_EQ(Text(d, 1006).toStdString(), DefaultNowText(now));
  // sample.csv lies next to the program.
  EXPECT_TRUE(Text(d, 1001).endsWith("sample.csv"));
  EXPECT_GT(d.Table().RowCount(), 0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SettingsRoundTripTest, ARunStoresWhatTheNextStartShows) {
  const QString data = WriteDataFile(dir, "data.csv", 8);
  {
    QSettingsProfile profile;
    profile.WriteText("Path", data.toStdString());
    profile.WriteInt("NamePos", 7);
    profile.WriteInt("FirstMon", 0);
    profile.WriteInt("Max", 5);
    profile.WriteBytes("OnOff", {1, 0, 1, 1, 0});
    profile.WriteText("NowText", "");
  }
  {
    QSettingsProfile profile;
    CTovariDlg d(profile, &messages);
    EXPECT_TRUE(Checked(d, 1005));  // 7 brought to 2
    EXPECT_EQ(Month(d), 1);         // 0 brought to 1
    EXPECT_EQ(Text(d, 1006), QString());
    ASSERT_EQ(d.Table().RowCount(), 8);
    const bool expected[] = {true, false, true, true, false, false, false, false};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.Table().IsChecked(i), expected[i]) << "row " << i;

    static_cast<QRadioButton*>(d.Control(1003))->click();
    static_cast<QComboBox*>(d.Control(1023))->setCurrentIndex(11);
    static_cast<QRadioButton*>(d.Control(1008))->click();
    static_cast<QRadioButton*>(d.Control(1010))->click();
    static_cast<QRadioButton*>(d.Control(1019))->click();
    static_cast<ColorButton*>(d.Control(1022))->SetColor(0x00FF00);
    static_cast<QLineEdit*>(d.Control(1006))->setText("2024年1月現在");
    d.Table().SetChecked(7, true);
    d.OnOK();  // declined at the question: the options are stored all the same
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].rfind("作成対象：", 0), 0u);
    EXPECT_EQ(d.Settings().NamePos, 0);
    EXPECT_EQ(d.Settings().FirstMon, 12);
    EXPECT_EQ(d.Settings().FileType, 1);
    EXPECT_EQ(d.Settings().Houhou, 0);
    EXPECT_EQ(d.Settings().TabName, 1);
    EXPECT_EQ(d.Settings().TabCol2, 0x00FF00u);
  }
  QSettingsProfile profile;
  CTovariDlg d(profile, &messages);
  EXPECT_TRUE(Checked(d, 1003));
  EXPECT_EQ(Month(d), 12);
  EXPECT_TRUE(Checked(d, 1008));
  EXPECT_TRUE(Checked(d, 1010));
  EXPECT_TRUE(Checked(d, 1019));
  EXPECT_EQ(Colour(d, 1021), 255u);
  EXPECT_EQ(Colour(d, 1022), 0x00FF00u);
  EXPECT_EQ(Text(d, 1006), QStringLiteral("2024年1月現在"));
  EXPECT_EQ(Text(d, 1001), data);
  EXPECT_TRUE(d.Table().IsChecked(7));
  EXPECT_FALSE(d.Table().IsChecked(1));
}

TEST_F(SettingsRoundTripTest, ClosingWithoutARunStoresNothing) {
  const QString data = WriteDataFile(dir, "data.csv", 2);
  {
    QSettingsProfile profile;
    profile.WriteText("Path", data.toStdString());
  }
  {
    QSettingsProfile profile;
    CTovariDlg d(profile, &messages);
    static_cast<QRadioButton*>(d.Control(1003))->click();
    d.show();
    d.reject();  // Esc, the close box and 終了 all end here
  }
  QSettingsProfile profile;
  EXPECT_FALSE(profile.ReadInt("NamePos"));
  EXPECT_FALSE(profile.ReadInt("Max"));
}

}  // namespace
}  // namespace rimbalo
