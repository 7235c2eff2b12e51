#include <gtest/gtest.h>

#include <QBackingStore>
#include <QMenuBar>
#include <QTest>
#include <cstring>

#include "GameFixture.h"
#include "frame/uCommonMenu.h"
#include "frame/uMenus.h"
#include "game/uMain.h"
#include "graphics/uText.h"
#include "platform/pKeys.h"
#include "platform/pSoundPlayer.h"
#include "storage/uDIniFile.h"

namespace {

class MainForm : public GameFolder {
 protected:
  void SetUp() override {
    GameFolder::SetUp();
    LocalIniFileName = (root_ / "state.ini").string();
    MainIniFileName = (root_ / "main.ini").string();
    CreateIniFiles();
    form_ = std::make_unique<TfMain>();
    form_->resize(600, 400 + form_->menuBar()->sizeHint().height());
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    Flush();
  }
  void TearDown() override {
    form_.reset();
    FreeIniFiles();
    GameFolder::TearDown();
  }
  // Runs the pending paints.
  void Flush() {
    QApplication::processEvents();
    form_->DImage->repaint();
  }
  void Key(Qt::Key K, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QTest::keyClick(form_->DImage, K, Mods);
    Flush();
  }
  const TBoardPicture* Cached(unsigned char C) const { return form_->Pictures()[C - FirstTableChar].get(); }

  std::unique_ptr<TfMain> form_;
};

}  // namespace

TEST_F(MainForm, RegistersTheLetterSoundsAfterTheButtonSounds) {
  ASSERT_EQ(SoundList.size(), 38u);
  EXPECT_EQ(SoundList[0].Name, "BDown");
  EXPECT_EQ(SoundList[2].Name, "0");
  EXPECT_EQ(SoundList[7].Name, "Pet");
  EXPECT_EQ(SoundList[12].Name, "Auto");
  EXPECT_EQ(SoundList[37].Name, "Z");
  EXPECT_TRUE(SoundList[12].Enabled);
}

TEST_F(MainForm, ThePromptFirstThenTheBoardOfTheKey) {
  EXPECT_EQ(form_->CurrentChar(), 0);
  const TDBitmap& b = form_->DImage->Bitmap();
  ASSERT_EQ(b.Width(), 600);
  ASSERT_EQ(b.Height(), 400);
  EXPECT_EQ(Rgb(b, 300, 200), PixWhite);
  Key(Qt::Key_A);
  EXPECT_EQ(form_->CurrentChar(), 'A');
  EXPECT_EQ(Rgb(b, 200, 120), PixBlue);
  EXPECT_EQ(Rgb(b, 399, 279), PixBlue);
  // What is on the screen is the bitmap.
  const QImage shown = form_->DImage->grab().toImage();
  EXPECT_EQ(shown.pixel(200, 120) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(MainForm, KeypadDigitsShowTheDigitAndPlayItsSound) {
  const std::uint64_t plays = SoundPlayerLastPlayId();
  Key(Qt::Key_5, Qt::KeypadModifier);
  EXPECT_EQ(form_->CurrentChar(), '5');
  EXPECT_NE(SoundList[7].Wave, nullptr);  // loaded by its first play
  EXPECT_EQ(SoundPlayerLastPlayId(), plays + 1);
}

TEST_F(MainForm, OtherKeysDoNothingVisible) {
  Key(Qt::Key_A);
  Key(Qt::Key_F1);
  Key(Qt::Key_Space);
  Key(Qt::Key_A, Qt::ShiftModifier);  // the same character: no repaint
  EXPECT_EQ(form_->CurrentChar(), 'A');
  EXPECT_FALSE(form_->DImage->NeedFill());
  EXPECT_EQ(form_->KeyCount(), 5u);  // Shift is a key press of its own
}

TEST_F(MainForm, TheSameKeyAgainReplaysTheSoundWithoutRefilling) {
  int fills = 0;
  auto fill = form_->DImage->OnFill;
  form_->DImage->OnFill = [&](TDImage* S) {
    ++fills;
    fill(S);
  };
  const std::uint64_t plays = SoundPlayerLastPlayId();
  Key(Qt::Key_A);
  Key(Qt::Key_A);
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(SoundPlayerLastPlayId(), plays + 2);
}

TEST_F(MainForm, AHeldKeyIsOnePressAndANewPressPlaysAgain) {
  const auto send = [&](QEvent::Type Type, Qt::Key K, const char* Text, bool Repeat) {
    QKeyEvent event(Type, K, Qt::NoModifier, QString::fromLatin1(Text), Repeat);
    QApplication::sendEvent(form_->DImage, &event);
    return event.isAccepted();
  };
  const std::uint64_t plays = SoundPlayerLastPlayId();
  send(QEvent::KeyPress, Qt::Key_A, "a", false);
  Flush();
  EXPECT_EQ(SoundPlayerLastPlayId(), plays + 1);
  EXPECT_FALSE(form_->DImage->NeedFill());
  // The keyboard repeats a held key, its own and, after a second key went down and up, the
  // first one's again: none of it plays or changes the board.
  for (int i = 0; i < 5; ++i) {
    send(QEvent::KeyRelease, Qt::Key_A, "a", true);
    send(QEvent::KeyPress, Qt::Key_A, "a", true);
  }
  send(QEvent::KeyPress, Qt::Key_5, "5", true);
  EXPECT_EQ(SoundPlayerLastPlayId(), plays + 1);
  EXPECT_EQ(form_->CurrentChar(), 'A');
  EXPECT_FALSE(form_->DImage->NeedFill());
  EXPECT_EQ(form_->KeyCount(), 1u);
  // X11 sends its repeats as a release and a press with one time stamp, and Qt does not always
  // see them as repeats.
  const auto sendAt = [&](QEvent::Type Type, std::uint64_t Time) {
    QKeyEvent event(Type, Qt::Key_A, Qt::NoModifier, "a", false);
    event.setTimestamp(Time);
    QApplication::sendEvent(form_->DImage, &event);
  };
  for (std::uint64_t t = 1000; t < 1200; t += 40) {
    sendAt(QEvent::KeyRelease, t);
    sendAt(QEvent::KeyPress, t);
  }
  EXPECT_EQ(SoundPlayerLastPlayId(), plays + 1);
  sendAt(QEvent::KeyRelease, 1300);
  sendAt(QEvent::KeyPress, 1450);  // a new press of the same key
  EXPECT_EQ(SoundPlayerLastPlayId(), plays + 2);
  send(QEvent::KeyRelease, Qt::Key_A, "a", false);
  // Let go and pressed again: the word again, as every new press.
  send(QEvent::KeyPress, Qt::Key_A, "a", false);
  EXPECT_EQ(SoundPlayerLastPlayId(), plays + 3);
  send(QEvent::KeyPress, Qt::Key_5, "5", false);
  EXPECT_EQ(form_->CurrentChar(), '5');
}

TEST_F(MainForm, KeysThatWouldCloseOrOpenTheMenuAreConsumed) {
  Key(Qt::Key_F4, Qt::AltModifier);
  EXPECT_EQ(form_->KeyCount(), 2u);  // Alt, then F4
  Key(Qt::Key_F10);
  QTest::keyPress(form_->DImage, Qt::Key_Alt, Qt::AltModifier);
  QTest::keyRelease(form_->DImage, Qt::Key_Alt);
  Flush();
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(form_->menuBar()->activeAction(), nullptr);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  Key(Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(form_->CurrentChar(), 'A');
}

TEST_F(MainForm, AResizeClearsThePictureCache) {
  Key(Qt::Key_A);
  ASSERT_NE(Cached('A'), nullptr);
  EXPECT_EQ(Cached('A')->Width(), 200);
  form_->resize(300, 200 + form_->menuBar()->sizeHint().height());
  Flush();
  // Loaded again at the new size: 200 x 160 no longer fits 225 x 150.
  ASSERT_NE(Cached('A'), nullptr);
  EXPECT_EQ(Cached('A')->Width(), 100);
  EXPECT_EQ(Cached('A')->Height(), 80);
}

TEST_F(MainForm, HideMainMenuHidesTheThreeMenus) {
  form_->HideMainMenu1Click();
  EXPECT_FALSE(form_->File1->menuAction()->isVisible());
  EXPECT_FALSE(form_->Options1->menuAction()->isVisible());
  EXPECT_FALSE(form_->Help1->menuAction()->isVisible());
}

// The common entries as the program's start adds them: the menus keep their own items first,
// the keys stay the child's, and hiding the menu hides the added entries with it.
TEST_F(MainForm, TheCommonMenuJoinsTheFormsMenuAndLeavesTheKeysAlone) {
  AddCommonMenu(form_->menuBar());
  PrepareMenu(form_->menuBar());
  std::vector<std::string> options;
  for (QAction* a : form_->Options1->actions()) options.push_back(a->isSeparator() ? "-" : MenuItemName(a));
  EXPECT_EQ(options, (std::vector<std::string>{"HideMainMenu1", "FullScreen1", "ChildMode1", "-", "GlobalOptions1", "Sounds1", "ViewIniFile1", "Log1"}));
  std::vector<std::string> file;
  for (QAction* a : form_->File1->actions()) file.push_back(MenuItemName(a));
  EXPECT_EQ(file, (std::vector<std::string>{"Restart1", "Exit1"}));
  EXPECT_EQ(form_->Help1->actions().back()->objectName(), "About");

  // Alt+F4 is only written beside "Exit": the key is the board's.
  Key(Qt::Key_F4, Qt::AltModifier);
  EXPECT_TRUE(form_->isVisible());
  Key(Qt::Key_B);
  EXPECT_EQ(form_->CurrentChar(), 'B');

  form_->HideMainMenu1Click();
  for (QAction* top : form_->menuBar()->actions()) EXPECT_FALSE(top->isVisible()) << MenuItemName(top).c_str();
}

TEST_F(MainForm, ThePlacementIsStoredAtExitAndRestoredAtStart) {
  form_->move(33, 44);
  form_->resize(420, 330);
  QApplication::processEvents();
  form_.reset();
  EXPECT_EQ(LocalIni->ReadNum("fMain", "Width", 0), 420);
  EXPECT_EQ(LocalIni->ReadNum("fMain", "Height", 0), 330);
  EXPECT_EQ(LocalIni->ReadNum("fMain", "Left", 0), 33);
  SoundsDone();
  RegisterSounds({"BDown", "BUp"}, true);
  form_ = std::make_unique<TfMain>();
  EXPECT_EQ(form_->width(), 420);
  EXPECT_EQ(form_->x(), 33);
  EXPECT_EQ(form_->y(), 44);
}

TEST_F(MainForm, NarrowBoardsShowNoOldCaptionAfterAKey) {
  // The caption wraps when no height fits it in one line; every line of the old one must go.
  for (const int width : {45, 60, 80}) {
    form_->resize(width, 300 + form_->menuBar()->sizeHint().height());
    Flush();
    ASSERT_EQ(form_->DImage->width(), width);
    for (Qt::Key k : {Qt::Key_C, Qt::Key_W, Qt::Key_A, Qt::Key_E, Qt::Key_W, Qt::Key_Q}) {
      QTest::keyClick(form_->DImage, k);
      QApplication::processEvents();
      QApplication::processEvents();
      // What the window shows against the board as a full refill draws it.
      auto* screen = dynamic_cast<QImage*>(form_->backingStore()->paintDevice());
      ASSERT_NE(screen, nullptr);
      const QPoint at = form_->DImage->mapTo(form_.get(), QPoint(0, 0));
      const TDBitmap& b = form_->DImage->Bitmap();
      int stale = 0;
      for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
          stale += (screen->pixel(at.x() + x, at.y() + y) & 0xFFFFFF) != (b.GetPixel(x, y) & 0xFFFFFF);
      EXPECT_EQ(stale, 0) << "width " << width << " after key " << k;
    }
  }
}

TEST_F(MainForm, WhatIsOnTheScreenIsTheWholeBoardAfterEachKey) {
  // Each change shows only the parts that changed; the window's pixels must still be the board.
  QBackingStore* store = form_->backingStore();
  ASSERT_NE(store, nullptr);
  const QPoint at = form_->DImage->mapTo(form_.get(), QPoint(0, 0));
  struct TPaints : QObject {
    QRegion last;
    bool eventFilter(QObject*, QEvent* E) override {
      if (E->type() == QEvent::Paint) last = static_cast<QPaintEvent*>(E)->region();
      return false;
    }
  } paints;
  form_->DImage->installEventFilter(&paints);
  for (Qt::Key k : {Qt::Key_A, Qt::Key_C, Qt::Key_W, Qt::Key_E, Qt::Key_Q, Qt::Key_A}) {
    QTest::keyClick(form_->DImage, k);
    QApplication::processEvents();
    EXPECT_LT(paints.last.boundingRect().width(), form_->DImage->width()) << "a part only";
    QApplication::processEvents();
    auto* screen = dynamic_cast<QImage*>(store->paintDevice());
    ASSERT_NE(screen, nullptr);
    const TDBitmap& b = form_->DImage->Bitmap();
    int differ = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x)
        differ += (screen->pixel(at.x() + x, at.y() + y) & 0xFFFFFF) != (b.GetPixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0) << "after key " << k;
  }
}

namespace {

// Pixels where the window's image at Origin and the bitmap differ in their colour bytes.
int ShownDiffers(const QImage& Screen, QPoint Origin, const TDBitmap& B) {
  int n = 0;
  for (int y = 0; y < B.Height(); ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(Screen.constScanLine(Origin.y() + y)) + Origin.x();
    const std::uint32_t* b = B.ScanLine(y);
    for (int x = 0; x < B.Width(); ++x) n += ((s[x] ^ b[x]) & 0xFFFFFF) != 0;
  }
  return n;
}

}  // namespace

// A key draws only the parts of the board that change, at the sizes of real screens, and
// both the board and the window end as the whole board drawn afresh.
TEST_F(MainForm, AKeyRedrawsOnlyWhatChangesAndTheWholeBoardIsShown) {
  bool filledAll = true;
  int fills = 0;
  auto fill = form_->DImage->OnFill;
  form_->DImage->OnFill = [&](TDImage* S) {
    filledAll = form_->DImage->FillingAll();
    ++fills;
    fill(S);
  };
  for (const auto& [W, H] : {std::pair{600, 400}, std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    form_->resize(W, H + form_->menuBar()->sizeHint().height());
    Flush();
    ASSERT_EQ(form_->DImage->size(), QSize(W, H));
    EXPECT_TRUE(filledAll) << "a new size draws it all";
    // Each key another character than the one before, the last size's last one included.
    for (Qt::Key k : {Qt::Key_C, Qt::Key_A, Qt::Key_W, Qt::Key_5, Qt::Key_E, Qt::Key_A}) {
      fills = 0;
      Key(k);
      EXPECT_EQ(fills, 1);
      EXPECT_FALSE(filledAll) << W << "x" << H << " key " << k;
      TDBitmap whole;
      whole.SetSize(W, H, clBlack);
      TBitmapCanvas canvas(whole);
      TPictureCache pictures;
      DrawBoard(whole, canvas, form_->CurrentChar(), form_->Words(), pictures);
      const TDBitmap& b = form_->DImage->Bitmap();
      ASSERT_EQ(b.Width(), W);
      EXPECT_EQ(std::memcmp(b.Block(), whole.Block(), std::size_t(b.ByteX()) * std::size_t(H)), 0)
          << W << "x" << H << " key " << k;
      QApplication::processEvents();
      auto* screen = dynamic_cast<QImage*>(form_->backingStore()->paintDevice());
      ASSERT_NE(screen, nullptr);
      EXPECT_EQ(ShownDiffers(*screen, form_->DImage->mapTo(form_.get(), QPoint(0, 0)), b), 0)
          << W << "x" << H << " key " << k;
    }
  }
}
