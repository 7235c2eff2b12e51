// Child mode and full screen of the main form: the chord that leaves child mode, a long run of
// random keys that must not, the keyboard grab given up while another window of ours is open,
// and the choices and the window's normal placement kept in the options files.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <random>
#include <set>

#include "GameFixture.h"
#include "common/uMsg.h"
#include "frame/uParams.h"
#include "game/uChildMode.h"
#include "game/uMain.h"
#include "storage/uDIniFile.h"

namespace {

// --- The chord -----------------------------------------------------------------------------

struct TPress {
  char Key;  // a letter or digit as it stands; '^' Ctrl, '+' Shift, '1'..'9' digits, '!' F1
  bool Ctrl, Shift, Alt;
};

std::uint8_t CodeOf(char C) {
  switch (C) {
    case '^': return 17;
    case '+': return 16;
    case '!': return 112;
    default: return std::uint8_t(C);
  }
}

// Every letter typed with the same modifiers.
std::vector<TPress> Typed(const std::string& Keys, bool Ctrl, bool Shift, bool Alt = false) {
  std::vector<TPress> presses;
  for (const char c : Keys) presses.push_back({c, Ctrl, Shift, Alt});
  return presses;
}

TEST(LeaveChord, OnlyQuitTypedWithCtrlAndShiftHeldCompletesIt) {
  struct TCase {
    const char* Name;
    std::vector<TPress> Presses;
    bool Leaves;
  };
  std::vector<TCase> cases = {
      {"Ctrl+Shift QUIT", Typed("QUIT", true, true), true},
      {"modifiers pressed again between letters", Typed("^Q+U^+IT", true, true), true},
      {"a wrong start, then the word", Typed("QQUIT", true, true), true},
      {"a broken word begun again", Typed("QUQUIT", true, true), true},
      {"Ctrl only", Typed("QUIT", true, false), false},
      {"Shift only", Typed("QUIT", false, true), false},
      {"Alt held as well", Typed("QUIT", true, true, true), false},
      {"letters out of order", Typed("QIUT", true, true), false},
      {"a letter twice", Typed("QUIIT", true, true), false},
      {"a function key between", Typed("QUI!T", true, true), false},
      {"a digit between", Typed("QU1IT", true, true), false},
      {"the word without modifiers", Typed("QUIT", false, false), false},
      {"the last letter too much", Typed("QUITT", true, true), false},
  };
  // Shift let go in the middle and pressed again: the word starts over.
  std::vector<TPress> released = Typed("QU", true, true);
  released.push_back({'I', true, false, false});
  for (const TPress& p : Typed("T", true, true)) released.push_back(p);
  cases.push_back({"Shift released for one letter", released, false});
  for (const TCase& c : cases) {
    TLeaveChord chord;
    bool left = false;
    for (const TPress& p : c.Presses) left = chord.KeyPressed(CodeOf(p.Key), p.Ctrl, p.Shift, p.Alt);
    EXPECT_EQ(left, c.Leaves) << c.Name;
  }
}

// --- The main form -------------------------------------------------------------------------

// A desktop that always grants the keyboard, and tells whether it is held.
bool GrabHeld = false;
int GrabCalls = 0;
TGrabAnswer FakeGrab(QWindow&, bool Grab) {
  GrabHeld = Grab;
  ++GrabCalls;
  return gaGranted;
}
// One that never lets a program hold it.
TGrabAnswer RefusingGrab(QWindow&, bool Grab) {
  ++GrabCalls;
  return Grab ? gaRefused : gaGranted;
}

// The messages that would have been shown.
struct TShownMessages : TMsgDlgHandler {
  std::vector<std::string> Texts;
  TDlgBtn MsgDlg(const std::string& Text, const TArgs&, TMessageLevel, TDlgButtons) override {
    Texts.push_back(Text);
    return mbOK;
  }
  int MsgDlgCustom(const std::string& Text, const TArgs&, int, const std::vector<std::string>&, TMessageLevel,
                   bool) override {
    Texts.push_back(Text);
    return 0;
  }
};

class ChildModeForm : public GameFolder {
 protected:
  void SetUp() override {
    GameFolder::SetUp();
    KeyboardGrab = FakeGrab;
    GrabHeld = false;
    GrabCalls = 0;
    LocalIniFileName = (root_ / "state.ini").string();
    MainIniFileName = (root_ / "main.ini").string();
    CreateIniFiles();
    form_ = std::make_unique<TfMain>();
    form_->move(40, 30);
    form_->resize(600, 400 + form_->menuBar()->sizeHint().height());
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    QApplication::processEvents();
  }
  void TearDown() override {
    form_.reset();
    FreeIniFiles();
    ClearParameters();
    KeyboardGrab = SystemKeyboardGrab;
    GameFolder::TearDown();
  }
  // One key event to the board as the window system hands it over.
  void Send(QEvent::Type Type, int Key, Qt::KeyboardModifiers Mods, bool Repeat = false) {
    const QString text = Key >= Qt::Key_A && Key <= Qt::Key_Z ? QString(QChar(Key)).toLower() : QString();
    QKeyEvent event(Type, Key, Mods, text, Repeat);
    QApplication::sendEvent(form_->DImage, &event);
  }
  void Click(int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Send(QEvent::KeyPress, Key, Mods);
    Send(QEvent::KeyRelease, Key, Mods);
  }
  // A grown-up: Ctrl down, Shift down, Q U I T, both up.
  void TypeChord() {
    Send(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    Send(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier);
    for (int k : {Qt::Key_Q, Qt::Key_U, Qt::Key_I, Qt::Key_T}) Click(k, Qt::ControlModifier | Qt::ShiftModifier);
    Send(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    Send(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
  }
  // Something else than the main form on the screen: a menu, a dialog, any window.
  static std::string OtherWindow(const QWidget* Main) {
    if (QApplication::activePopupWidget() != nullptr) return "a popup";
    if (QApplication::activeModalWidget() != nullptr) return "a modal dialog";
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != Main && w->isVisible()) return "window " + w->objectName().toStdString();
    return {};
  }
  QRect ScreenRect() const { return form_->screen()->geometry(); }

  std::unique_ptr<TfMain> form_;
};

TEST_F(ChildModeForm, ChildModeFillsTheScreenHidesMenuAndCursorAndHoldsTheKeyboard) {
  const QRect normal = form_->geometry();
  form_->SetChildMode(true);
  QApplication::processEvents();
  EXPECT_TRUE(form_->FullScreen());
  EXPECT_EQ(form_->geometry(), ScreenRect());
  EXPECT_FALSE(form_->menuBar()->isVisible());
  EXPECT_EQ(form_->DImage->size(), ScreenRect().size()) << "the board takes the whole screen";
  EXPECT_TRUE(form_->CursorHidden());
  EXPECT_EQ(form_->DImage->cursor().shape(), Qt::BlankCursor);
  EXPECT_TRUE(form_->KeyboardGrabbed());
  EXPECT_TRUE(GrabHeld);
  EXPECT_TRUE(form_->ChildMode1->isChecked());
  // The way out is on the board for a few seconds.
  ASSERT_NE(form_->ChordHint(), nullptr);
  EXPECT_TRUE(form_->ChordHint()->isVisible());
  EXPECT_EQ(form_->ChordHint()->text().toStdString(), LeaveChordHint);
  EXPECT_TRUE(form_->ChordHintTimer().isActive());
  EXPECT_GE(form_->ChordHintTimer().interval(), 3000);
  EXPECT_TRUE(form_->DImage->rect().contains(form_->ChordHint()->geometry()));

  // The mouse brings the cursor back, the menu stays away; the next key hides the cursor.
  const QPoint far = form_->DImage->mapToGlobal(QPoint(300, 200)) + QPoint(50, 50);
  QMouseEvent move(QEvent::MouseMove, form_->DImage->mapFromGlobal(far), far, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(form_->DImage, &move);
  EXPECT_FALSE(form_->CursorHidden());
  EXPECT_NE(form_->DImage->cursor().shape(), Qt::BlankCursor);
  EXPECT_FALSE(form_->menuBar()->isVisible());
  Click(Qt::Key_A);
  EXPECT_TRUE(form_->CursorHidden());
  EXPECT_EQ(form_->CurrentChar(), 'A');

  TypeChord();
  QApplication::processEvents();
  EXPECT_FALSE(form_->ChildMode());
  EXPECT_FALSE(form_->ChildMode1->isChecked());
  EXPECT_FALSE(form_->FullScreen());
  EXPECT_EQ(form_->geometry(), normal);
  EXPECT_TRUE(form_->menuBar()->isVisible());
  EXPECT_FALSE(form_->CursorHidden());
  EXPECT_FALSE(form_->KeyboardGrabbed());
  EXPECT_FALSE(GrabHeld);
  EXPECT_FALSE(form_->ChordHint()->isVisible());
  EXPECT_FALSE(form_->ChordHintTimer().isActive());
}

// A child at the keyboard: 100 000 key events of letters, digits, modifiers, function keys and
// the keys a desktop would act on, pressed, held with the keyboard's repeats and let go in any
// order. None of it leaves child mode, opens anything or ends the program; the chord, typed
// between the child's keys, always leaves it.
TEST_F(ChildModeForm, RandomKeysNeverLeaveChildModeAndTheChordAlwaysDoes) {
  form_->SetChildMode(true);
  QApplication::processEvents();
  int lastWindowClosed = 0;
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, form_.get(), [&] { ++lastWindowClosed; });

  std::vector<int> keys = {Qt::Key_Control, Qt::Key_Shift,  Qt::Key_Alt,       Qt::Key_Meta,   Qt::Key_AltGr,
                           Qt::Key_Super_L, Qt::Key_Escape, Qt::Key_Tab,       Qt::Key_Return, Qt::Key_Space,
                           Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Menu,    Qt::Key_Print,  Qt::Key_CapsLock,
                           Qt::Key_Left,    Qt::Key_Up,     Qt::Key_Home,      Qt::Key_PageDown, Qt::Key_Pause};
  for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k) keys.push_back(k);
  for (int k = Qt::Key_0; k <= Qt::Key_9; ++k) keys.push_back(k);
  for (int k = Qt::Key_F1; k <= Qt::Key_F12; ++k) keys.push_back(k);
  const auto modifierOf = [](int Key) -> Qt::KeyboardModifiers {
    switch (Key) {
      case Qt::Key_Control: return Qt::ControlModifier;
      case Qt::Key_Shift: return Qt::ShiftModifier;
      case Qt::Key_Alt: case Qt::Key_AltGr: return Qt::AltModifier;
      case Qt::Key_Meta: case Qt::Key_Super_L: return Qt::MetaModifier;
      default: return Qt::NoModifier;
    }
  };

  std::mt19937 random(20261215);
  std::set<int> held;
  Qt::KeyboardModifiers mods;
  const auto modsNow = [&] {
    Qt::KeyboardModifiers m;
    for (int k : held) m |= modifierOf(k);
    return m;
  };
  int lettersWithCtrlShift = 0, escapes = 0, altF4 = 0, f11 = 0;
  const int events = 100000;
  for (int i = 0; i < events; ++i) {
    const int key = keys[random() % keys.size()];
    const unsigned roll = random() % 10;
    mods = modsNow();
    if (held.count(key) == 0) {
      Send(QEvent::KeyPress, key, mods);
      held.insert(key);
      lettersWithCtrlShift += key >= Qt::Key_A && key <= Qt::Key_Z && (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier);
      escapes += key == Qt::Key_Escape;
      altF4 += key == Qt::Key_F4 && (mods & Qt::AltModifier);
      f11 += key == Qt::Key_F11;
    } else if (roll < 4) {
      // Held on: the keyboard repeats it, as a release and a press marked as repeats.
      Send(QEvent::KeyRelease, key, mods, true);
      Send(QEvent::KeyPress, key, mods, true);
    } else {
      held.erase(key);
      Send(QEvent::KeyRelease, key, modsNow());
    }
    // Hands come off the keyboard now and then.
    if (held.size() > 6 || random() % 60 == 0) {
      for (auto it = held.begin(); it != held.end();) {
        const int k = *it;
        it = held.erase(it);
        Send(QEvent::KeyRelease, k, modsNow());
      }
    }
    if (i % 2000 == 0) QApplication::processEvents();
    ASSERT_TRUE(form_->ChildMode()) << "left at event " << i;
    if (i % 10000 == 9999) {
      ASSERT_EQ(OtherWindow(form_.get()), "") << "at event " << i;
      ASSERT_TRUE(form_->isVisible());
      // A grown-up takes the keyboard: whatever the child left typed, the chord leaves.
      for (const int k : std::set<int>(held)) Send(QEvent::KeyRelease, k, Qt::NoModifier);
      held.clear();
      TypeChord();
      ASSERT_FALSE(form_->ChildMode()) << "the chord did not leave at event " << i;
      form_->SetChildMode(true);
    }
  }
  QApplication::processEvents();
  EXPECT_TRUE(form_->ChildMode());
  EXPECT_TRUE(form_->FullScreen());
  EXPECT_TRUE(GrabHeld);
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(OtherWindow(form_.get()), "");
  EXPECT_EQ(lastWindowClosed, 0);
  EXPECT_GT(form_->KeyCount(), std::uint64_t(events / 4));
  // The run did what a child does, including what would be dangerous.
  EXPECT_GT(lettersWithCtrlShift, 50);
  EXPECT_GT(escapes, 100);
  EXPECT_GT(altF4, 10);
  EXPECT_GT(f11, 100);
}

TEST_F(ChildModeForm, AnotherWindowOfOursGetsTheKeyboardBackWhileItIsOpen) {
  form_->SetChildMode(true);
  QApplication::processEvents();
  ASSERT_TRUE(GrabHeld);
  {
    QDialog dialog(form_.get());
    dialog.setObjectName("Question");
    dialog.show();
    EXPECT_FALSE(GrabHeld) << "a dialog must be able to take keys";
    EXPECT_FALSE(form_->KeyboardGrabbed());
    dialog.hide();
    QApplication::processEvents();
    EXPECT_TRUE(GrabHeld);
    // A window of its own, without a parent, counts the same.
    QWidget window;
    window.show();
    EXPECT_FALSE(GrabHeld);
  }
  QApplication::processEvents();
  EXPECT_TRUE(GrabHeld);
  // The splash and tool tips are never the keyboard's.
  QWidget splash(nullptr, Qt::SplashScreen);
  splash.show();
  EXPECT_TRUE(GrabHeld);
  splash.hide();
  // Leaving child mode gives the keyboard back; nothing grabs it outside child mode.
  form_->SetChildMode(false);
  EXPECT_FALSE(GrabHeld);
  GrabCalls = 0;
  QDialog dialog(form_.get());
  dialog.show();
  dialog.hide();
  QApplication::processEvents();
  EXPECT_EQ(GrabCalls, 0);
}

// A desktop that lets no program hold the keyboard: child mode works without the grab, and the
// parent learns why the desktop's keys still work, once.
TEST_F(ChildModeForm, ADesktopThatRefusesTheKeyboardIsNamedOnce) {
  KeyboardGrab = RefusingGrab;
  TShownMessages shown;
  TMsgDlgHandler* previous = SetMsgDlgHandler(&shown);
  form_->SetChildMode(true);
  QApplication::processEvents();
  EXPECT_TRUE(form_->FullScreen());
  EXPECT_FALSE(form_->KeyboardGrabbed());
  ASSERT_EQ(shown.Texts.size(), 1u);
  EXPECT_NE(shown.Texts[0].find("does not let the program hold the keyboard"), std::string::npos) << shown.Texts[0];
  form_->SetChildMode(false);
  form_->SetChildMode(true);
  QApplication::processEvents();
  EXPECT_GE(GrabCalls, 2) << "asked again";
  EXPECT_EQ(shown.Texts.size(), 1u);
  TypeChord();
  EXPECT_FALSE(form_->ChildMode());
  SetMsgDlgHandler(previous);
}

// A Wayland compositor answers when it likes: it may grant the keyboard after a while, take it
// back (a grown-up's escape key of its own), and give it again. The form follows each change,
// and a refusal that comes late is told like one at the start, still only once.
TGrabAnswer DesktopAnswer = gaBusy;
bool GrabRequested = false;  // asked for and not withdrawn, whatever the answer
TGrabAnswer ChangingGrab(QWindow&, bool Grab) {
  ++GrabCalls;
  GrabHeld = Grab && DesktopAnswer == gaGranted;
  GrabRequested = Grab;
  return Grab ? DesktopAnswer : gaGranted;
}

TEST_F(ChildModeForm, ADesktopThatAnswersLateOrChangesItsMindIsFollowed) {
  KeyboardGrab = ChangingGrab;
  DesktopAnswer = gaBusy;
  TShownMessages shown;
  TMsgDlgHandler* previous = SetMsgDlgHandler(&shown);
  form_->SetChildMode(true);
  QApplication::processEvents();
  EXPECT_FALSE(form_->KeyboardGrabbed());
  struct TChange {
    TGrabAnswer Answer;
    bool Grabbed;
    std::size_t Messages;
  };
  for (const TChange& c : {TChange{gaGranted, true, 0}, TChange{gaBusy, false, 0}, TChange{gaRefused, false, 1},
                           TChange{gaGranted, true, 1}, TChange{gaRefused, false, 1}}) {
    SCOPED_TRACE(int(c.Answer));
    DesktopAnswer = c.Answer;
    ASSERT_TRUE(KeyboardGrabChanged) << "the form listens";
    KeyboardGrabChanged();
    QApplication::processEvents();
    EXPECT_EQ(form_->KeyboardGrabbed(), c.Grabbed);
    EXPECT_EQ(shown.Texts.size(), c.Messages);
  }
  // While a dialog of ours is open the keyboard stays given back, whatever the desktop says.
  DesktopAnswer = gaGranted;
  {
    QDialog dialog(form_.get());
    dialog.show();
    KeyboardGrabChanged();
    EXPECT_FALSE(form_->KeyboardGrabbed());
    EXPECT_FALSE(GrabHeld);
  }
  QApplication::processEvents();
  EXPECT_TRUE(form_->KeyboardGrabbed());
  // Outside child mode a change asks for nothing.
  form_->SetChildMode(false);
  GrabCalls = 0;
  KeyboardGrabChanged();
  EXPECT_EQ(GrabCalls, 0);
  EXPECT_FALSE(form_->KeyboardGrabbed());
  SetMsgDlgHandler(previous);
}

// A request the desktop has not granted, or has refused, still stands with it and could be
// granted at any moment: a dialog of ours withdraws it like a granted one, and the board asks
// again when the dialog closes.
TEST_F(ChildModeForm, ADialogWithdrawsARequestTheDesktopHasNotGranted) {
  KeyboardGrab = ChangingGrab;
  TShownMessages shown;
  TMsgDlgHandler* previous = SetMsgDlgHandler(&shown);
  for (TGrabAnswer answer : {gaBusy, gaRefused, gaGranted}) {
    SCOPED_TRACE(int(answer));
    DesktopAnswer = answer;
    form_->SetChildMode(true);
    QApplication::processEvents();
    ASSERT_TRUE(GrabRequested);
    {
      QDialog dialog(form_.get());
      dialog.show();
      EXPECT_FALSE(GrabRequested) << "withdrawn while the dialog is open";
      dialog.hide();
      QApplication::processEvents();
      EXPECT_TRUE(GrabRequested) << "asked again";
    }
    form_->SetChildMode(false);
    EXPECT_FALSE(GrabRequested);
  }
  SetMsgDlgHandler(previous);
}

// The choices go to the options files with the window's normal placement, never the screen's
// size; the next start opens straight at full screen and leaves it to the stored window.
TEST_F(ChildModeForm, ChoicesAndTheNormalPlacementAreStoredAndRestored) {
  form_->move(33, 44);
  form_->resize(420, 330);
  QApplication::processEvents();
  const QRect normal = form_->geometry();
  form_->SetFullScreenChosen(true);
  QApplication::processEvents();
  ASSERT_TRUE(form_->FullScreen());
  EXPECT_EQ(form_->geometry(), ScreenRect());
  EXPECT_TRUE(form_->menuBar()->isVisible()) << "full screen alone keeps the menu";
  EXPECT_FALSE(GrabHeld) << "and leaves the desktop its keys";
  form_->SetChildMode(true);
  MainIni->RWData(true);  // the periodic save
  EXPECT_EQ(LocalIni->ReadNum("fMain", "Width", 0), 420);
  EXPECT_EQ(LocalIni->ReadNum("fMain", "Left", 0), 33);
  EXPECT_EQ(MainIni->ReadNum("Options", "ChildMode", 0), 1);

  // Leaving child mode keeps the full screen chosen in the menu.
  TypeChord();
  EXPECT_FALSE(form_->ChildMode());
  EXPECT_TRUE(form_->FullScreen());
  EXPECT_TRUE(form_->menuBar()->isVisible());
  form_->SetChildMode(true);
  form_.reset();
  EXPECT_EQ(LocalIni->ReadNum("fMain", "Width", 0), 420);
  EXPECT_EQ(LocalIni->ReadNum("fMain", "Height", 0), 330);
  EXPECT_EQ(LocalIni->ReadNum("fMain", "Top", 0), 44);
  EXPECT_EQ(LocalIni->ReadNum("fMain", "FullScreen", 0), 1);
  EXPECT_EQ(MainIni->ReadNum("Options", "ChildMode", 0), 1);

  SoundsDone();
  RegisterSounds({"BDown", "BUp"}, true);
  form_ = std::make_unique<TfMain>();
  EXPECT_TRUE(form_->ChildMode());
  EXPECT_FALSE(form_->isVisible()) << "reading the options shows nothing";
  EXPECT_FALSE(GrabHeld);
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  EXPECT_TRUE(form_->FullScreen());
  EXPECT_EQ(form_->geometry(), ScreenRect());
  EXPECT_FALSE(form_->menuBar()->isVisible());
  EXPECT_TRUE(GrabHeld);
  TypeChord();
  form_->SetFullScreenChosen(false);
  QApplication::processEvents();
  EXPECT_FALSE(form_->FullScreen());
  EXPECT_EQ(form_->geometry().size(), normal.size());
  EXPECT_EQ(form_->pos(), QPoint(33, 44));
  form_.reset();
  EXPECT_EQ(LocalIni->ReadNum("fMain", "FullScreen", 1), 0);
  EXPECT_EQ(MainIni->ReadNum("Options", "ChildMode", 1), 0);
}

TEST_F(ChildModeForm, TheChildModeParameterStartsIt) {
  EXPECT_NE(ParametersText().find("ChildMode\t\tStarts in child mode"), std::string::npos) << ParametersText();
  ExecuteCommandLine("lettrino -childmode");
  EXPECT_TRUE(form_->ChildMode());
  EXPECT_TRUE(form_->FullScreen());
  // A second main form (the tests make several) is the one the parameter reaches.
  form_.reset();
  SoundsDone();
  RegisterSounds({"BDown", "BUp"}, true);
  form_ = std::make_unique<TfMain>();
  form_->SetChildMode(false);
  ExecuteCommandLine("lettrino /ChildMode");
  EXPECT_TRUE(form_->ChildMode());
}

}  // namespace

// The shipped Czech texts of full screen and child mode. The chord is typed on the keys as
// written, so a translation must keep its keys and the word itself.
#include "lang/uDictionary.h"

namespace {

TEST(ChildModeTexts, CzechTranslationsKeepTheKeysOfTheChord) {
  TDictionary czech;
  czech.ReadDictionaryFile(std::string(LETTRINO_SOURCE_DIR) + "/content/Czech.csv");
  czech.SortEntries();
  for (const char* text : {"Full Screen", "Child Mode", LeaveChordHint, KeyboardNotHeldText}) {
    std::string translated = text;
    EXPECT_TRUE(czech.ReplaceKnownTexts(translated)) << text;
    EXPECT_NE(translated, text);
  }
  std::string hint = LeaveChordHint;
  czech.ReplaceKnownTexts(hint);
  for (const char* key : {"Ctrl", "Shift", LeaveChordWord}) EXPECT_NE(hint.find(key), std::string::npos) << hint;
}

}  // namespace

// The board covers the whole client area and the menu bar paints itself: the form's own
// gradient background is never seen, so neither a resize nor full screen may build it.
TEST_F(ChildModeForm, TheFormBackgroundIsNeverBuilt) {
  const auto settle = [] {
    QApplication::processEvents();
    QApplication::processEvents();
  };
  form_->resize(1920, 1080);
  settle();
  form_->SetFullScreenChosen(true);
  settle();
  form_->SetFullScreenChosen(false);
  settle();
  form_->SetChildMode(true);
  settle();
  form_->SetChildMode(false);
  settle();
  ASSERT_GT(form_->DImage->PaintCount(), 0u);
  EXPECT_EQ(form_->BackgroundBuilds(), 0u);
  EXPECT_TRUE(form_->BackBitmap().Empty());
}
