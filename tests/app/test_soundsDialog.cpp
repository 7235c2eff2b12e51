// The sounds dialog against the shipped content: the main form and the sound manager of this
// process switch a letter's sound off through the dialog's own controls and end as the program
// does; then the real program, started afresh on the same folders, stays silent for that
// letter and still speaks for another one.

// Mouse events through the window, as the platform delivers them: a right press there also
// brings the context menu event.
#define QTEST_QPA_MOUSE_HANDLING
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "ProgramWindow.h"
#include "controls/uDButton.h"
#include "controls/uDView.h"
#include "dialogs/fFind.h"
#include "dialogs/fSounds.h"
#include "game/uMain.h"
#include "sound/uSoundOptions.h"
#include "sound/uSounds.h"
#include "sound/uWave.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"

namespace {

QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class SoundsDialogThenProgram : public ProgramWindow {
 protected:
  void SetUp() override {
    ProgramWindow::SetUp();
    // The shipped letter table, pictures and recorded words over the harness's small ones.
    const fs::path built(LETTRINO_BINARY_DIR);
    for (const char* folder : {"Data", "Graphics", "Sounds"})
      fs::copy(built / folder, root_ / "prog" / folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  // This process as the program in the copied folder: its folders, options files, the buttons'
  // and the main form's sounds; Steps drive the sounds dialog that the menu will open; then the
  // program's shut-down order, which writes the options.
  void RunDialogInProcess(const std::function<void(TfSounds&)>& Steps) {
    TestApp();
    TPathsSource source = SystemPathsSource();
    source.ModuleFileName = (root_ / "prog" / "lettrino").string();
    source.CommandLine = source.ModuleFileName;
    for (const std::string& entry : Environment())
      if (const auto eq = entry.find('='); eq != std::string::npos) {
        const std::string name = entry.substr(0, eq);
        std::erase_if(source.Environment, [&](const TStringPair& p) { return p.Name == name; });
        source.Environment.push_back({name, entry.substr(eq + 1)});
      }
    InitPathsFrom(source);
    ASSERT_EQ(MainIniFileName, (root_ / "config" / "Lettrino" / "Lettrino.ini").string());
    const std::string savedBase = WaveBaseDir;
    WaveBaseDir = ExeDir;
    InitButtons();
    CreateIniFiles();
    UseSoundOptionsFile(MainIni);
    UseFindDialog();  // as the program's start does
    auto* form = new TfMain;
    form->show();
    SoundsDialogTestHook = Steps;
    ShowSoundsDialog();
    SoundsDialogTestHook = nullptr;
    SoundsDone();
    UseSoundOptionsFile(nullptr);
    delete form;
    FreeIniFiles();
    WaveBaseDir = savedBase;
  }
};

// The visible position of the row whose event is Name, -1 if none.
int PositionOf(TfSounds& D, const std::string& Name) {
  for (int row = 0; row < D.DViewSounds->RowCount(); ++row)
    if (D.DViewSounds->CellText(0, row) == Name) return D.DViewSounds->IndexOfRow(row);
  return -1;
}

// The centre of the event cell at a visible position, in the view's pixels.
QPoint EventCell(TDView& View, int Position) {
  return {View.ColumnLeft(0) - View.OffsetX() + 20,
          View.RowHeight() * (Position + 1) + View.RowHeight() / 2 - View.OffsetY()};
}

// With LETTRINO_TEST_SHOTS set and this process on a real X server (QT_QPA_PLATFORM=xcb),
// the screen as it stands is saved there under Name.
void SaveScreen(const std::string& Name) {
  const char* dir = getenv("LETTRINO_TEST_SHOTS");
  if (dir == nullptr || QGuiApplication::platformName() != "xcb") return;
  QTest::qWait(300);
  Capture("/usr/bin/import -window root " + std::string(dir) + "/" + Name + " 2>/dev/null");
}

// The event names of the rows shown, in their order.
std::vector<std::string> ShownEvents(TDView& View) {
  std::vector<std::string> names;
  for (int p = 0; p < View.VisibleRowCount(); ++p) names.push_back(View.CellText(0, View.RowOrder()[std::size_t(p)]));
  return names;
}

}  // namespace

TEST_F(SoundsDialogThenProgram, ALetterSwitchedOffInTheDialogIsSilentAfterARestart) {
  int banan = -1;
  RunDialogInProcess([&](TfSounds& D) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&D));
    TDView& view = *D.DViewSounds;
    // The two button sounds and the 36 letter sounds of the shipped table.
    ASSERT_EQ(view.RowCount(), 38);
    banan = PositionOf(D, "Banan");
    ASSERT_GE(banan, 0);
    // Click the first event, type the start of the word: the incremental search finds its row
    // and scrolls it into view.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, EventCell(view, 0));
    QTest::keyClicks(&view, "ban");
    ASSERT_EQ(view.FocusedRow(), view.RowOrder()[std::size_t(banan)]);
    ASSERT_EQ(view.SelectedCount(), 1);
    // The context menu of that row, its "Disable" clicked.
    const QPoint cell = EventCell(view, banan);
    ASSERT_EQ(view.HitTestCell(cell.x(), cell.y()).RowPos, banan);
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, cell);
    ASSERT_TRUE(D.PopupMenuSounds->isVisible()) << "no context menu";
    EXPECT_TRUE(D.Enable1->isChecked());
    QTest::mouseClick(D.PopupMenuSounds, Qt::LeftButton, Qt::NoModifier,
                      D.PopupMenuSounds->actionGeometry(D.Disable1).center());
    EXPECT_EQ(view.CellText(1, view.RowOrder()[std::size_t(banan)]), "No");
    QTest::mouseClick(D.ButtonOK, Qt::LeftButton, Qt::NoModifier, D.ButtonOK->rect().center());
    EXPECT_FALSE(D.isVisible()) << "OK did not close the dialog";
  });
  if (HasFatalFailure()) return;
  const std::string options = ReadAll(root_ / "config" / "Lettrino" / "Lettrino.ini");
  EXPECT_NE(options.find("Banan Enabled=0"), std::string::npos) << options;
  EXPECT_NE(options.find("Auto Enabled=-1"), std::string::npos) << options;

  // The real program, a new process on the same folders and options.
  ASSERT_NO_FATAL_FAILURE(Start());
  DismissSplash();  // a change of the board's pixels is the sign of the key
  TShot prompt;
  ASSERT_TRUE(WaitFor([&] {
    prompt = Shot();
    return prompt.Valid() && prompt.Count(0, 0, prompt.width / 3, prompt.height - 1, IsBlack) > 0;
  })) << "no prompt";
  X("key --window " + window_ + " b");
  ASSERT_TRUE(WaitFor([&] {
    const TShot shot = Shot();
    return shot.Valid() && shot.rgb != prompt.rgb;
  })) << "B showed no board";
  std::this_thread::sleep_for(300ms);  // the device would have taken the word by now
  EXPECT_FALSE(SoundHeard()) << "the switched-off letter was heard";
  X("key --window " + window_ + " a");
  EXPECT_TRUE(WaitFor([&] { return SoundHeard(); })) << "another letter was not heard";
  EXPECT_EQ(Stop(), 0);
}

// Ctrl+F in the list of the shipped sounds: each keystroke in the find dialog narrows the list
// at once, and closing the dialog shows every sound again.
TEST_F(SoundsDialogThenProgram, TheFindDialogNarrowsTheShippedSoundsAsTheUserTypes) {
  RunDialogInProcess([&](TfSounds& D) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&D));
    TDView& view = *D.DViewSounds;
    SaveScreen("sounds.png");
    // Kocka selected: the list keeps showing it, without the focus, while the dialog has it.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, EventCell(view, 0));
    QTest::keyClicks(&view, "ko");
    ASSERT_EQ(view.CellText(0, view.FocusedRow()), "Kocka");
    bool opened = false;
    FindDialogTestHook = [&](TfFindDialog& F) {
      opened = true;
      // Handed over unshown; on the screen as the user would have it.
      F.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
      // One letter: the texts that begin with it. Two: the texts that hold them anywhere.
      QTest::keyClick(F.cbPattern->lineEdit(), Qt::Key_K);
      EXPECT_EQ(ShownEvents(view), std::vector<std::string>{"Kocka"});
      QTest::keyClick(F.cbPattern->lineEdit(), Qt::Key_A);
      EXPECT_EQ(ShownEvents(view), (std::vector<std::string>{"Hruska", "Kocka"}));
      SaveScreen("find.png");
      QTest::mouseClick(F.ButtonOk, Qt::LeftButton, Qt::NoModifier, F.ButtonOk->rect().center());
    };
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    FindDialogTestHook = nullptr;
    EXPECT_TRUE(opened);
    EXPECT_EQ(view.VisibleRowCount(), 38);
    D.ButtonCancelClick();
  });
}
