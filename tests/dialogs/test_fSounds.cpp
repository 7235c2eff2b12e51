#include <gtest/gtest.h>

// Mouse events through the window, as the platform delivers them: a right press there also
// brings the context menu event.
#define QTEST_QPA_MOUSE_HANDLING
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <filesystem>

#include "AppFixture.h"
#include "controls/uDView.h"
#include "dialogs/fSounds.h"
#include "dialogs/uFileDialogs.h"
#include "platform/pSoundPlayer.h"
#include "sound/uSoundOptions.h"
#include "sound/uSounds.h"
#include "storage/uDIniFile.h"
#include "tests/sound/capture.h"
#include "tests/support/fakes.h"

TEST(SoundLength, SecondsMinutesAndHours) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "0.000"}, {1234, "1.234"}, {59999, "59.999"}, {61005, "1:01.005"}, {3723004, "1:02:03.004"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(SoundLengthText(ms), text) << ms;
}

namespace {

// A program folder with the sounds of two buttons (off by default) and three letters, the
// options files in it, and the sounds dialog's file chooser answering with Chosen.
class SoundsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SoundsDone();
    SoundsEnabled = true;
    SoundsChanged = false;
    previousBase = WaveBaseDir;
    WaveBaseDir = dir.path;
    std::filesystem::create_directories(dir.path + "Sounds");
    for (const char* name : {"A", "B", "C"}) dir.Write(std::string("Sounds/") + name + ".wav", Tone(2000));
    dir.Write("mine.wav", Tone(1000));
    MainIni = new TDIniFile(dir.path + "main.ini");
    LocalIni = new TDIniFile(dir.path + "local.ini");
    MainIni->WriteString("Other", "Kept", "yes");
    UseSoundOptionsFile(MainIni);
    RegisterSounds({"BDown", "BUp"}, true);
    RegisterSounds({"A", "B", "C"}, false);
    SetFileDialogRunner([this](const TFileDialogRequest&, std::string& Name) {
      if (chosen.empty()) return false;
      Name = chosen;
      if (afterChoice) afterChoice();
      return true;
    });
  }
  void TearDown() override {
    SoundsDialogTestHook = nullptr;
    SetFileDialogRunner(nullptr);
    SoundsDone();
    UseSoundOptionsFile(nullptr);
    delete MainIni;
    delete LocalIni;
    MainIni = LocalIni = nullptr;
    WaveBaseDir = previousBase;
  }
  // A tenth of a second at one level; at the capture device's rate the level comes out as it is.
  static TBytes Tone(std::int16_t Level, int Rate = 22050) {
    return PcmWave16(1, std::uint32_t(Rate), std::vector<std::int16_t>(std::size_t(Rate / 10), Level));
  }
  // Runs the dialog through the function the menu calls, with Steps as the user.
  void WithDialog(const std::function<void(TfSounds&)>& Steps) {
    SoundsDialogTestHook = Steps;
    ShowSoundsDialog();
    SoundsDialogTestHook = nullptr;
  }
  static void SelectRows(TfSounds& D, std::initializer_list<int> Rows) {
    D.DViewSounds->DeselectAll();
    for (int r : Rows) D.DViewSounds->SelectCell(0, D.DViewSounds->IndexOfRow(r), Qt::ControlModifier);
  }
  static std::string Cell(TfSounds& D, int Col, int Row) { return D.DViewSounds->CellText(Col, Row); }
  // The centre of the event cell of a row, in the list's pixels.
  static QPoint EventCell(TfSounds& D, int Row) {
    const TDView& view = *D.DViewSounds;
    return {view.ColumnLeft(0) - view.OffsetX() + 20,
            view.RowHeight() * (view.IndexOfRow(Row) + 1) + view.RowHeight() / 2 - view.OffsetY()};
  }

  TTempDir dir;
  std::string previousBase;
  std::string chosen;
  std::function<void()> afterChoice;
  FakeDialog answers;
  FakeLog log;
};

}  // namespace

TEST_F(SoundsDialogTest, ListsEverySoundWithItsSwitchFileAndLength) {
  std::filesystem::remove(dir.path + "Sounds/C.wav");
  WithDialog([&](TfSounds& D) {
    ASSERT_EQ(D.DViewSounds->RowCount(), 5);
    EXPECT_EQ(Cell(D, 0, 0), "BDown");
    EXPECT_EQ(Cell(D, 1, 0), "No");
    EXPECT_EQ(Cell(D, 1, 2), "Yes");
    EXPECT_EQ(Cell(D, 2, 2), "Sounds/A.wav");
    EXPECT_EQ(Cell(D, 3, 2), "0.100");
    EXPECT_FALSE(SoundCopies[4].Exists);  // drawn struck out
    EXPECT_EQ(Cell(D, 3, 4), "0.000");
    D.DViewSounds->FillBitmap();
    // No focused row: the switches are greyed.
    D.PopupMenuSoundsPopup();
    EXPECT_FALSE(D.Enable1->isEnabled());
    EXPECT_FALSE(D.Disable1->isEnabled());
    SelectRows(D, {1});
    D.PopupMenuSoundsPopup();
    EXPECT_TRUE(D.Disable1->isEnabled() && D.Disable1->isChecked() && !D.Enable1->isChecked());
    D.ButtonCancelClick();
  });
}

TEST_F(SoundsDialogTest, CancelDropsTheChangesAndOKMakesThem) {
  WithDialog([&](TfSounds& D) {
    SelectRows(D, {2, 3, 4});
    D.Select1Click(saDisable);
    EXPECT_EQ(Cell(D, 1, 3), "No");
    D.ButtonCancelClick();
  });
  EXPECT_TRUE(SoundList[2].Enabled && SoundList[3].Enabled && SoundList[4].Enabled);
  WithDialog([&](TfSounds& D) {
    EXPECT_EQ(Cell(D, 1, 3), "Yes");  // the copies are loaded again on every show
    SelectRows(D, {3});
    D.Select1Click(saDisable);
    D.ButtonOKClick();
  });
  EXPECT_TRUE(SoundList[2].Enabled);
  EXPECT_FALSE(SoundList[3].Enabled);
  EXPECT_TRUE(SoundsChanged);
  // Shut-down writes the per-sound keys, and nothing else in the file is lost.
  SoundsDone();
  EXPECT_EQ(MainIni->ReadString("Sounds", "B Enabled", ""), "0");
  EXPECT_EQ(MainIni->ReadString("Sounds", "A Enabled", ""), "-1");
  EXPECT_EQ(MainIni->ReadString("Sounds", "A", ""), "Sounds/A.wav");
  EXPECT_EQ(MainIni->ReadString("Other", "Kept", ""), "yes");
}

TEST_F(SoundsDialogTest, ADisabledSoundIsSilentAndTheOthersStillPlay) {
  TDiskCapture capture;
  for (const char* name : {"A", "B"}) dir.Write(std::string("Sounds/") + name + ".wav", Tone(2000, capture.Frequency()));
  WithDialog([&](TfSounds& D) {
    SelectRows(D, {3});
    D.Select1Click(saDisable);
    D.ButtonOKClick();
  });
  const std::uint64_t before = SoundPlayerLastPlayId();
  PlaySoundByIndex(3);
  EXPECT_EQ(SoundPlayerLastPlayId(), before);  // B: nothing reached the player
  PlaySoundByIndex(2);
  EXPECT_NE(SoundPlayerLastPlayId(), before);
  const std::vector<TFrame> frames = capture.Finish();
  EXPECT_GT(CountFrames(frames, 2000, 2000), 1000u);
}

TEST_F(SoundsDialogTest, AnExchangedFilePlaysAndIsStoredRelativeToTheProgram) {
  TDiskCapture capture;
  dir.Write("Sounds/A.wav", Tone(2000, capture.Frequency()));
  dir.Write("mine.wav", Tone(1000, capture.Frequency()));
  chosen = "mine.wav";
  WithDialog([&](TfSounds& D) {
    SelectRows(D, {2});
    D.Select1Click(saSelect);
    EXPECT_EQ(Cell(D, 2, 2), "mine.wav");
    D.ButtonOKClick();
  });
  EXPECT_EQ(SoundList[2].FileName, "mine.wav");
  PlaySoundByIndex(2);
  const std::vector<TFrame> frames = capture.Finish();
  EXPECT_GT(CountFrames(frames, 1000, 1000), 1000u);
  EXPECT_EQ(CountFrames(frames, 2000, 2000), 0u);
  SoundsDone();
  EXPECT_EQ(MainIni->ReadString("Sounds", "A", ""), "mine.wav");
}

TEST_F(SoundsDialogTest, DefaultAndBeepSetTheFileName) {
  MainIni->WriteString("Sounds", "A", "mine.wav");
  WithDialog([&](TfSounds& D) {
    EXPECT_EQ(Cell(D, 2, 2), "mine.wav");
    SelectRows(D, {2});
    D.Select1Click(saSetDefault);
    EXPECT_EQ(Cell(D, 2, 2), "Sounds/A.wav");
    SelectRows(D, {3});
    D.Select1Click(saSetBeep);
    EXPECT_EQ(Cell(D, 2, 3), "");
    D.ButtonOKClick();
  });
  EXPECT_EQ(SoundList[2].FileName, "Sounds/A.wav");
  EXPECT_EQ(SoundList[3].FileName, "");
  SoundsDone();
  EXPECT_EQ(MainIni->ReadString("Sounds", "B", "unset"), "");
}

TEST_F(SoundsDialogTest, BrokenChoicesAreReportedAndTheDialogGoesOn) {
  dir.Write("empty.wav", {});
  dir.Write("broken.wav", {'R', 'I', 'F', 'F', 1, 2});
  dir.Write("picture.wav", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13});
  dir.Write("vanishing.wav", Tone(500));
  for (const char* name : {"empty.wav", "broken.wav", "picture.wav", "vanishing.wav"}) {
    chosen = name;
    afterChoice = nullptr;
    if (chosen == "vanishing.wav") afterChoice = [&] { std::filesystem::remove(dir.path + "vanishing.wav"); };
    const std::size_t reports = answers.shown.size() + log.lines.size();
    WithDialog([&](TfSounds& D) {
      SelectRows(D, {2});
      D.Select1Click(saSelect);
      EXPECT_EQ(Cell(D, 2, 2), name);
      EXPECT_EQ(Cell(D, 3, 2), "0.000") << name;
      D.ButtonOKClick();
    });
    EXPECT_GT(answers.shown.size() + log.lines.size(), reports) << name;
    PlaySoundByIndex(2);  // silent, no crash
  }
  SoundsDone();
  EXPECT_EQ(MainIni->ReadString("Other", "Kept", ""), "yes");
  EXPECT_EQ(MainIni->ReadString("Sounds", "A", ""), "vanishing.wav");
}

TEST_F(SoundsDialogTest, ColumnSettingsAndPlacementAreKept) {
  WithDialog([&](TfSounds& D) {
    D.DViewSounds->Column(0).Width = 150;
    D.DViewSounds->HeaderClick(2, false);
    D.ButtonCancelClick();
  });
  EXPECT_EQ(MainIni->ReadNum("fSounds.DViewSounds", "Width0", 0), 150);
  EXPECT_EQ(MainIni->ReadNum("fSounds.DViewSounds", "SortBy", -1), 2);
  WithDialog([&](TfSounds& D) {
    EXPECT_EQ(D.DViewSounds->Column(0).Width, 150);
    EXPECT_EQ(D.DViewSounds->SortBy(), std::vector<int>{2});
    D.ButtonCancelClick();
  });
}

// The file name column takes what the other three leave of the list beside its vertical bar:
// with few sounds and with more than the list shows, all four columns fit and no horizontal bar
// hides a row.
TEST_F(SoundsDialogTest, TheColumnsFitTheListBesideItsScrollBar) {
  for (const int extra : {0, 40}) {
    std::vector<std::string> names;
    for (int i = 0; i < extra; ++i) names.push_back("Extra" + std::to_string(i));
    RegisterSounds(names, false);
    WithDialog([&](TfSounds& D) {
      TDView& view = *D.DViewSounds;
      view.FillBitmap();
      EXPECT_EQ(view.VScrollBar(), extra > 0) << extra;
      EXPECT_FALSE(view.HScrollBar()) << extra;
      int columns = 0;
      for (int c = 0; c < view.ColumnCount(); ++c) columns += view.Column(c).RealWidth;
      EXPECT_LE(columns, view.width() - view.ScrollBarWidth()) << extra;
      EXPECT_GT(view.Column(2).RealWidth, 100) << extra;
      D.ButtonCancelClick();
    });
  }
}

TEST_F(SoundsDialogTest, PreviewOfSeveralRowsPlaysEachInRowOrderSoOnlyTheLastIsHeard) {
  TDiskCapture capture;
  TSoundDeviceFormat device;
  ASSERT_TRUE(SoundPlayerDevice(device));
  const int rate = device.Frequency;
  const std::pair<const char*, std::int16_t> files[] = {
      {"Sounds/A.wav", 1000}, {"Sounds/B.wav", 2000}, {"Sounds/C.wav", 3000}, {"mine.wav", 500}};
  for (const auto& [name, level] : files) dir.Write(name, Tone(level, rate));
  chosen = "mine.wav";
  WithDialog([&](TfSounds& D) {
    // C's working copy takes another file: a preview plays the copy, not the registered sound.
    SelectRows(D, {4});
    D.Select1Click(saSelect);
    // Listed from C down to A; the rows still play in their own order, C last.
    D.DViewSounds->HeaderClick(0, false);
    D.DViewSounds->HeaderClick(0, false);
    ASSERT_EQ(D.DViewSounds->RowOrder()[0], 4);
    SelectRows(D, {2, 3, 4});
    const std::uint64_t before = SoundPlayerLastPlayId();
    D.Preview1->trigger();
    EXPECT_EQ(SoundPlayerLastPlayId(), before + 3) << "each selected row is played";
    D.ButtonCancelClick();
  });
  const std::vector<TFrame> frames = capture.Finish();
  EXPECT_EQ(CountFrames(frames, 500, 500), std::size_t(rate / 10)) << "the last one, whole";
  // The earlier ones are cut off at the next device period at the latest.
  EXPECT_LE(CountFrames(frames, 1000, 1000), std::size_t(device.BufferFrames));
  EXPECT_LE(CountFrames(frames, 2000, 2000), std::size_t(device.BufferFrames));
  EXPECT_EQ(CountFrames(frames, 3000, 3000), 0u);
}

// Each entry of the list's context menu, opened with a right click on a row and clicked with
// the mouse, does its own job on that row's working copy.
TEST_F(SoundsDialogTest, EachEntryOfTheContextMenuDoesItsJob) {
  struct TCase {
    QAction* TfSounds::*entry;
    bool enabledBefore;
    const char* fileBefore;
    const char* enabledAfter;
    const char* fileAfter;
    bool plays, changes;
  } cases[] = {
      {&TfSounds::Preview1, true, "Sounds/A.wav", "Yes", "Sounds/A.wav", true, false},
      {&TfSounds::Enable1, false, "Sounds/A.wav", "Yes", "Sounds/A.wav", false, true},
      {&TfSounds::Disable1, true, "Sounds/A.wav", "No", "Sounds/A.wav", false, true},
      {&TfSounds::Select1, true, "Sounds/A.wav", "Yes", "mine.wav", false, true},
      {&TfSounds::SetDefault1, true, "mine.wav", "Yes", "Sounds/A.wav", false, true},
      {&TfSounds::SetBeep1, true, "Sounds/A.wav", "Yes", "", false, true},
  };
  chosen = "mine.wav";
  for (const TCase& c : cases) {
    SoundList[2].Enabled = c.enabledBefore;
    SoundList[2].FileName = c.fileBefore;
    SoundsChanged = false;
    WithDialog([&](TfSounds& D) {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&D));
      QAction* entry = D.*c.entry;
      const std::string name = entry->objectName().toStdString();
      QTest::mouseClick(D.DViewSounds, Qt::RightButton, Qt::NoModifier, EventCell(D, 2));
      ASSERT_TRUE(D.PopupMenuSounds->isVisible()) << name;
      EXPECT_EQ(D.DViewSounds->FocusedRow(), 2) << name;
      EXPECT_EQ(D.Enable1->isChecked(), c.enabledBefore) << name;
      EXPECT_EQ(D.Disable1->isChecked(), !c.enabledBefore) << name;
      const std::uint64_t before = SoundPlayerLastPlayId();
      QTest::mouseClick(D.PopupMenuSounds, Qt::LeftButton, Qt::NoModifier,
                        D.PopupMenuSounds->actionGeometry(entry).center());
      EXPECT_FALSE(D.PopupMenuSounds->isVisible()) << name;
      EXPECT_EQ(Cell(D, 1, 2), c.enabledAfter) << name;
      EXPECT_EQ(Cell(D, 2, 2), c.fileAfter) << name;
      EXPECT_EQ(SoundPlayerLastPlayId() != before, c.plays) << name;
      EXPECT_EQ(SoundsChanged, c.changes) << name;
      // Only the clicked row.
      EXPECT_EQ(Cell(D, 1, 3), "Yes") << name;
      EXPECT_EQ(Cell(D, 2, 3), "Sounds/B.wav") << name;
      D.ButtonCancelClick();
    });
  }
}

// A double click previews the sound of a cell; on a header or a column edge it does not.
TEST_F(SoundsDialogTest, ADoubleClickPreviewsOnlyOnACell) {
  WithDialog([&](TfSounds& D) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&D));
    TDView& view = *D.DViewSounds;
    const int edge = view.ColumnLeft(0) + view.Column(0).RealWidth - 1 - view.OffsetX();
    const std::pair<QPoint, bool> clicks[] = {
        {QPoint(20, view.RowHeight() / 2), false},  // the header
        {QPoint(edge, view.RowHeight() / 2), false},
        {EventCell(D, 3), true},
    };
    for (const auto& [at, plays] : clicks) {
      const std::uint64_t before = SoundPlayerLastPlayId();
      QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, at);
      EXPECT_EQ(SoundPlayerLastPlayId() != before, plays) << at.x() << "," << at.y();
    }
    D.ButtonCancelClick();
  });
}

// Each fault of a chosen file is reported once for the choice: the length comes from the wave
// loaded for it, and the next opening of the dialog does not read the file again.
TEST_F(SoundsDialogTest, ABrokenChoiceIsReportedOnceAndNotAgainAtTheNextOpening) {
  dir.Write("broken.wav", {'R', 'I', 'F', 'F', 1, 2});
  dir.Write("picture.wav", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
  for (const char* name : {"broken.wav", "picture.wav"}) {
    // What one reading of the file says, as a play would say it.
    std::size_t before = answers.shown.size();
    TWave probe;
    probe.LoadFromFile(dir.path + name);
    const std::size_t once = answers.shown.size() - before;
    ASSERT_GT(once, 0u) << name;

    chosen = name;
    before = answers.shown.size();
    WithDialog([&](TfSounds& D) {
      SelectRows(D, {2});
      D.Select1Click(saSelect);
      EXPECT_EQ(Cell(D, 3, 2), "0.000") << name;
      D.ButtonOKClick();
    });
    EXPECT_EQ(answers.shown.size() - before, once) << name << ": reported more than once for one choice";
    before = answers.shown.size();
    WithDialog([&](TfSounds& D) {
      EXPECT_EQ(Cell(D, 2, 2), name);
      D.ButtonCancelClick();
    });
    EXPECT_EQ(answers.shown.size(), before) << name << ": reported again when the dialog opened";
  }
}

// A recording replaced on disk under the same name: the list shows its new length, and after
// Apply the sound plays the new one, not the one loaded before.
TEST_F(SoundsDialogTest, ApplyReadsARecordingReplacedUnderTheSameName) {
  TDiskCapture capture;
  const int rate = capture.Frequency();
  dir.Write("Sounds/A.wav", Tone(1000, rate));
  PlaySoundByIndex(2);  // loaded and kept
  dir.Write("Sounds/A.wav", PcmWave16(1, std::uint32_t(rate), std::vector<std::int16_t>(std::size_t(rate / 5), 2000)));
  WithDialog([&](TfSounds& D) {
    EXPECT_EQ(Cell(D, 3, 2), "0.200");
    D.ButtonApplyClick();
    D.ButtonCancelClick();
  });
  PlaySoundByIndex(2);
  const std::vector<TFrame> frames = capture.Finish();
  EXPECT_EQ(CountFrames(frames, 2000, 2000), std::size_t(rate / 5)) << "the new recording, whole";
}

// Enter in the list previews the focused sound, as a double click does; the OK button's Return
// does not take it, so the dialog stays open and nothing is applied yet.
TEST_F(SoundsDialogTest, EnterInTheListPreviewsAndNeitherClosesNorApplies) {
  WithDialog([&](TfSounds& D) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&D));
    TDView& view = *D.DViewSounds;
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, EventCell(D, 2));
    D.Select1Click(saDisable);
    ASSERT_EQ(Cell(D, 1, 2), "No");
    ASSERT_TRUE(view.hasFocus());
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      const std::uint64_t before = SoundPlayerLastPlayId();
      QTest::keyClick(&view, key);
      EXPECT_NE(SoundPlayerLastPlayId(), before) << key << ": no preview";
      EXPECT_TRUE(D.isVisible()) << key << ": the dialog closed";
      EXPECT_TRUE(SoundList[2].Enabled) << key << ": the change was applied";
    }
    D.ButtonCancelClick();
  });
  EXPECT_TRUE(SoundList[2].Enabled);
}
