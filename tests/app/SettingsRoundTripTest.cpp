/*
 * Drives the main dialog over a QSettings-backed profile and checks that what one dialog stores
 * when a run is asked for is what the next dialog shows. Each test begins with an emptied store
 * and then builds a profile and a dialog on it; the inner blocks end the life of one pair before
 * the next reads the same keys. The helpers read controls by their id, so the checks see what a
 * user would see and not the dialog's inner state. The recorded messages answer No, which stops a
 * run at its question, after the options have been stored.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>

#include "app/CTovariDlg.h"
#include "res/Ids.h"
#include "settings/QSettingsProfile.h"
#include "settings/SettingsStore.h"
#include "tests/app/TestData.h"
#include "tests/support/RecordingMessages.h"
#include "widgets/ColorButton.h"

namespace rimbalo {
namespace {

using namespace main_dialog;

// The casts in this helper and the next three are unchecked: the id must belong to a control of
// exactly the type that is named.
bool Checked(const CTovariDlg& d, int id) {
  return static_cast<QRadioButton*>(d.Control(id))->isChecked();
}
QString Text(const CTovariDlg& d, int id) {
  return static_cast<QLineEdit*>(d.Control(id))->text();
}
// The months stand in the box in calendar order, so index 3 reads as April (4) and index 11 as
// December (12).
int Month(const CTovariDlg& d) {
  return static_cast<QComboBox*>(d.Control(kFirstMonth))->currentIndex() + 1;
}
// Red is the lowest byte of this value: 255 is pure red and 0xFF0000 pure blue.
uint32_t Bgr(const CTovariDlg& d, int id) {
  return static_cast<ColorButton*>(d.Control(id))->Color().Bgr();
}

class SettingsRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without this, the options stored by one test would be the starting values of the next, and
    // the first-start test would not find its defaults.
    QSettings(QStringLiteral("Orvenhaus"), QStringLiteral("Rimbalo")).clear();
  }

  QTemporaryDir dir;
  test::RecordingMessages messages{MessageAnswer::No};
};

TEST_F(SettingsRoundTripTest, FirstStartShowsTheDefaultsAndTheSample) {
  QSettingsProfile profile;
  CTovariDlg d(profile, &messages);
  EXPECT_TRUE(Checked(d, kNameRight) && !Checked(d, kNameLeft) && !Checked(d, kNameCentre));
  EXPECT_EQ(Month(d), 4);
  EXPECT_TRUE(Checked(d, kOutputBoth));
  EXPECT_TRUE(Checked(d, kAllByKind));
  EXPECT_TRUE(Checked(d, kTabCodeAndName));
  EXPECT_EQ(Bgr(d, kSalesColour), 255u);
  EXPECT_EQ(Bgr(d, kProfitColour), 0xFF0000u);
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  EXPECT_EQ(Text(d, kNowText).toStdString(), DefaultNowText(now));
  // sample.csv lies next to the program.
  EXPECT_TRUE(Text(d, kPathBox).endsWith("sample.csv"));
  EXPECT_GT(d.Table().RowCount(), 0);
  EXPECT_TRUE(messages.shown.empty());
}

// Three steps share one store: raw values are planted, a dialog shows and changes them and stores
// them through OnOK, and a second dialog shows the result.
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
    EXPECT_TRUE(Checked(d, kNameRight));  // 7 brought to 2
    EXPECT_EQ(Month(d), 1);               // 0 brought to 1
    EXPECT_EQ(Text(d, kNowText), QString());
    ASSERT_EQ(d.Table().RowCount(), 8);
    // Five flags are stored for eight rows, so rows 5 to 7 have no flag and must come up
    // unchecked.
    const bool expected[] = {true, false, true, true, false, false, false, false};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.Table().IsChecked(i), expected[i]) << "row " << i;

    static_cast<QRadioButton*>(d.Control(kNameLeft))->click();
    static_cast<QComboBox*>(d.Control(kFirstMonth))->setCurrentIndex(11);
    static_cast<QRadioButton*>(d.Control(kOutputPdf))->click();
    static_cast<QRadioButton*>(d.Control(kPerCompany))->click();
    static_cast<QRadioButton*>(d.Control(kTabCompanyName))->click();
    static_cast<ColorButton*>(d.Control(kProfitColour))->SetColor(Colour::FromRgb(0, 255, 0));
    static_cast<QLineEdit*>(d.Control(kNowText))->setText("2024年1月現在");
    d.Table().SetChecked(7, true);
    d.OnOK();  // declined at the question: the options are stored all the same
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("作成対象：", 0), 0u);
    // TabCol1 is not set here: the sales colour was left alone and must still be the default. The
    // cast to RunOptions limits the comparison to the run's options, without whatever else the
    // settings hold.
    RunOptions shown;
    shown.NamePos = NamePosition::Left;
    shown.FirstMon = 12;
    shown.NowText = "2024年1月現在";
    shown.FileType = OutputKind::Pdf;
    shown.Houhou = Arrangement::PerCompany;
    shown.TabName = TabNaming::Name;
    shown.TabCol2 = Colour::FromRgb(0, 255, 0);
    EXPECT_EQ(static_cast<const RunOptions&>(d.Settings()), shown);
  }
  QSettingsProfile profile;
  CTovariDlg d(profile, &messages);
  EXPECT_TRUE(Checked(d, kNameLeft));
  EXPECT_EQ(Month(d), 12);
  EXPECT_TRUE(Checked(d, kOutputPdf));
  EXPECT_TRUE(Checked(d, kPerCompany));
  EXPECT_TRUE(Checked(d, kTabCompanyName));
  EXPECT_EQ(Bgr(d, kSalesColour), 255u);
  EXPECT_EQ(Bgr(d, kProfitColour), 0x00FF00u);
  EXPECT_EQ(Text(d, kNowText), QStringLiteral("2024年1月現在"));
  EXPECT_EQ(Text(d, kPathBox), data);
  // Row 7 lay beyond the five planted flags, so its check can only come from the flags the run
  // stored for the longer list.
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
    static_cast<QRadioButton*>(d.Control(kNameLeft))->click();
    d.show();
    d.reject();  // Esc, the close box and 終了 all end here
  }
  QSettingsProfile profile;
  // Path is left out of these checks because the test planted it itself; the other two keys would
  // have come from a run.
  EXPECT_FALSE(profile.ReadInt("NamePos"));
  EXPECT_FALSE(profile.ReadInt("Max"));
}

}  // namespace
}  // namespace rimbalo
