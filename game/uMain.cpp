#include "game/uMain.h"

#include <QApplication>
#include <algorithm>
#include <vector>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "common/uLogger.h"
#include "common/uMsg.h"
#include "common/uTranslate.h"
#include "dialogs/uSysInfo.h"
#include "frame/uParams.h"
#include "platform/pKeys.h"
#include "sound/uSounds.h"
#include "storage/uRWFile.h"

// The designed client size of the board.
static constexpr int DesignedLeft = 219, DesignedTop = 227;
static constexpr int DesignedWidth = 259, DesignedHeight = 263;
// How long the way out of child mode stays on the board, ms.
static constexpr int ChordHintTime = 8000;

static QPointer<TfMain> ChildModeTarget;

// The placement as it is outside full screen: a full-screen form reports the bounds and state it
// had before, so the file keeps the window the user gets back, not the screen's size.
class TNormalPlacement : public TFormPlacement {
 public:
  explicit TNormalPlacement(TfMain& Form) : F(Form) {}
  std::string Name() const override { return F.Name(); }
  bool Sizeable() const override { return F.Sizeable(); }
  TPosition Position() const override { return F.Position(); }
  void SetPosition(TPosition Value) override { F.SetPosition(Value); }
  void UseDesktopMonitor() override { F.UseDesktopMonitor(); }
  TWindowState WindowState() const override { return F.FullScreen() ? F.FNormalState : F.WindowState(); }
  void SetWindowState(TWindowState State) override {
    if (F.FullScreen()) F.FNormalState = State;
    else F.SetWindowState(State);
  }
  TBounds Bounds() const override { return F.FullScreen() ? F.FNormalBounds : F.Bounds(); }
  void SetBounds(const TBounds& Bounds) override {
    if (F.FullScreen()) F.FNormalBounds = Bounds;
    else F.SetBounds(Bounds);
  }
  void CenteredPosition(int Width, int Height, int& Left, int& Top) const override {
    F.CenteredPosition(Width, Height, Left, Top);
  }

 private:
  TfMain& F;
};

TfMain::TfMain() : TDForm("fMain") {
  SetCaption("Lettrino");
  Color = clBtnFace;

  File1 = menuBar()->addMenu("File");
  File1->setObjectName("File1");
  Options1 = menuBar()->addMenu("Options");
  Options1->setObjectName("Options1");
  HideMainMenu1 = Options1->addAction("Hide Main Menu");
  HideMainMenu1->setObjectName("HideMainMenu1");
  connect(HideMainMenu1, &QAction::triggered, this, [this] { HideMainMenu1Click(); });
  FullScreen1 = Options1->addAction("Full Screen");
  FullScreen1->setObjectName("FullScreen1");
  FullScreen1->setCheckable(true);
  connect(FullScreen1, &QAction::triggered, this, [this](bool Checked) { SetFullScreenChosen(Checked); });
  ChildMode1 = Options1->addAction("Child Mode");
  ChildMode1->setObjectName("ChildMode1");
  ChildMode1->setCheckable(true);
  connect(ChildMode1, &QAction::triggered, this, [this](bool Checked) { SetChildMode(Checked); });
  Help1 = menuBar()->addMenu("Help");
  Help1->setObjectName("Help1");
  // The style paints the whole bar; with the board covering the rest, no part of the form's own
  // background is ever seen, so it is never built.
  menuBar()->setAttribute(Qt::WA_OpaquePaintEvent);

  DImage = new TDImage(this);
  DImage->setObjectName("DImage");
  DImage->OnFill = [this](TDImage*) { DImageFill(); };
  setCentralWidget(DImage);
  move(DesignedLeft, DesignedTop);
  resize(DesignedWidth, DesignedHeight + menuBar()->sizeHint().height());

  FChordHintTimer.setSingleShot(true);
  FChordHintTimer.setInterval(ChordHintTime);
  connect(&FChordHintTimer, &QTimer::timeout, this, [this] { HideChordHint(); });
  FGrabRetry.setSingleShot(true);
  FGrabRetry.setInterval(250);
  connect(&FGrabRetry, &QTimer::timeout, this, [this] { UpdateKeyboardGrab(); });
  KeyboardGrabChanged = [this] { KeyboardAnswerChanged(); };

  // Every key press of the window reaches KeyPressed before any shortcut, menu or focus
  // handling sees it.
  qApp->installEventFilter(this);

  // The board's first picture comes first; the frame sets the icon once it is on the screen.
  FIconLater = true;
  FinishCreate();
  FormCreate();
}

TfMain::~TfMain() {
  qApp->removeEventFilter(this);
  KeyboardGrabChanged = nullptr;
  if (FGrabAsked && windowHandle() != nullptr) KeyboardGrab(*windowHandle(), false);
  FormDestroy();
}

void TfMain::FormCreate() {
  FWords.LoadWords();
  const std::vector<std::string> names = FWords.SoundNames();
  RegisterSounds(names, false);
  if (MainIni != nullptr) MainIni->RegisterRW(RWMethod<&TfMain::RWOptions>(this));
  // The memory status dialog asks the cache's owner for its size.
  PictureCacheBytes = [this] {
    std::int64_t bytes = 0;
    for (const auto& p : FPictures)
      if (p) bytes += std::int64_t(p->Bytes());
    return bytes;
  };
  // A parent's way to start the book ready for the child, from a desktop entry or a terminal.
  // The table outlives forms: it reaches the main form of the moment, registered once.
  ChildModeTarget = this;
  const auto& table = Parameters();
  if (std::none_of(table.begin(), table.end(), [](const TParameter& P) { return P.Name == "ChildMode"; }))
    RegisterParameter("ChildMode", "Starts in child mode", [](const std::string&, int) {
      if (ChildModeTarget) ChildModeTarget->SetChildMode(true);
    });
}

void TfMain::FormDestroy() {
  PictureCacheBytes = nullptr;
  if (MainIni != nullptr) MainIni->UnregisterRW(RWMethod<&TfMain::RWOptions>(this));
  FreePictures();
}

void TfMain::RWOptions(bool Save) {
  bool child = FChildMode, full = FFullScreenChosen;
  if (LocalIni != nullptr) {
    TNormalPlacement placement(*this);
    RWFormPos(*LocalIni, placement, Save);
    LocalIni->RWBool(Name(), "FullScreen", full, Save);
  }
  if (MainIni != nullptr) MainIni->RWBool("Options", "ChildMode", child, Save);
  if (Save) return;
  SetFullScreenChosen(full);
  SetChildMode(child);
}

void TfMain::FreePictures() {
  for (auto& p : FPictures) p.reset();
}

void TfMain::FormResize() { FreePictures(); }

void TfMain::resizeEvent(QResizeEvent* Event) {
  TDForm::resizeEvent(Event);
  FormResize();
}

// --- Full screen and child mode -------------------------------------------------------------

void TfMain::SetFullScreenChosen(bool Value) {
  FFullScreenChosen = Value;
  ApplyScreenMode();
}

void TfMain::SetChildMode(bool Value) {
  if (Value == FChildMode) return;
  FChildMode = Value;
  FLeaveChord.Reset();
  MainLogAdd(Value ? "Child mode on" : "Child mode off", mlInformation);
  if (Value) {
    // Made when first needed: a start outside child mode pays nothing for it.
    if (FChordHint == nullptr) {
      // Drawn over the board; the keys stay the board's.
      FChordHint = new QLabel(DImage);
      FChordHint->setObjectName("ChordHint");
      FChordHint->setAlignment(Qt::AlignCenter);
      FChordHint->setWordWrap(true);
      FChordHint->setFocusPolicy(Qt::NoFocus);
      FChordHint->setAttribute(Qt::WA_TransparentForMouseEvents);
      FChordHint->setStyleSheet("QLabel { color: white; background-color: rgba(0, 0, 0, 170); border-radius: 12px; }");
    }
    FChordHint->setText(QString::fromStdString(Translate(LeaveChordHint)));
    PlaceChordHint();
    FChordHint->show();
    FChordHint->raise();
    FChordHintTimer.start();
  } else {
    HideChordHint();
  }
  ApplyScreenMode();
}

void TfMain::HideChordHint() {
  FChordHintTimer.stop();
  if (FChordHint != nullptr) FChordHint->hide();
}

void TfMain::PlaceChordHint() {
  if (FChordHint == nullptr) return;
  const int w = DImage->width(), h = DImage->height();
  QFont font = FChordHint->font();
  font.setPixelSize(std::max(12, std::min(w / 36, h / 22)));
  font.setBold(true);
  FChordHint->setFont(font);
  const int margin = std::max(4, h / 30);
  const int width = std::max(1, w - 2 * margin);
  FChordHint->setContentsMargins(margin / 2, margin / 2, margin / 2, margin / 2);
  const int height = std::min(h, FChordHint->heightForWidth(width));
  FChordHint->setGeometry((w - width) / 2, std::max(0, h - height - margin), width, height);
}

// Before the first show the window only learns how it is to appear; shown, it appears so.
void TfMain::ApplyScreenMode() {
  FullScreen1->setChecked(FFullScreenChosen);
  ChildMode1->setChecked(FChildMode);
  menuBar()->setVisible(!FChildMode);
  SetCursorHidden(FChildMode);
  if (isVisible()) {
    const bool full = FFullScreenChosen || FChildMode;
    if (full && !FullScreen()) EnterFullScreen();
    else if (!full && FullScreen()) SetFullScreen(false);
  }
  UpdateKeyboardGrab();
}

void TfMain::EnterFullScreen() {
  FNormalBounds = Bounds();
  FNormalState = WindowState();
  SetFullScreen(true);
  if (QScreen* screen = this->screen(); screen != nullptr && !DesktopDoesFullScreen())
    setGeometry(screen->geometry());
}

// Full screen waits for the first show: the normal placement kept for the way back needs the
// window's frame, which only a shown window has.
void TfMain::setVisible(bool Visible) {
  TDForm::setVisible(Visible);
  if (Visible && (FFullScreenChosen || FChildMode) && !FullScreen()) EnterFullScreen();
  UpdateKeyboardGrab();
}

void TfMain::SetCursorHidden(bool Hidden) {
  if (Hidden == FCursorHidden) return;
  FCursorHidden = Hidden;
  FHiddenAt = QCursor::pos();
  DImage->SetImageCursor(Hidden ? QCursor(Qt::BlankCursor) : QCursor());
}

// Any other window of ours open (a message, a question, the about box) has the keyboard; the
// splash, tool tips and popups do not count.
bool TfMain::OtherWindowShown() const {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == this || !w->isVisible()) continue;
    switch (w->windowType()) {
      case Qt::Popup: case Qt::ToolTip: case Qt::SplashScreen: case Qt::Desktop: break;
      default: return true;
    }
  }
  return false;
}

void TfMain::UpdateKeyboardGrab() {
  const bool want = FChildMode && isVisible() && !(windowState() & Qt::WindowMinimized) && !OtherWindowShown();
  // A request the desktop has not granted (yet) is withdrawn all the same: a compositor keeps
  // it and may grant it while a dialog of ours has the keyboard.
  if (want ? FGrabbed : !FGrabAsked) return;
  QWindow* window = windowHandle();
  if (window == nullptr) return;
  if (!want) {
    FGrabRetry.stop();
    KeyboardGrab(*window, false);
    FGrabbed = FGrabAsked = false;
    return;
  }
  const TGrabAnswer answer = KeyboardGrab(*window, true);
  FGrabAsked = true;
  FGrabbed = answer == gaGranted;
  if (answer == gaBusy) {
    FGrabRetry.start();
  } else if (answer == gaRefused && !FToldKeyboardNotHeld) {
    FToldKeyboardNotHeld = true;
    // Said from the event loop, not from inside a show or a menu click.
    QTimer::singleShot(0, this, [] { Warning(KeyboardNotHeldText); });
  }
}

// Over a full-screen window a Wayland compositor may show only the windows that belong to it
// (sway keeps the others behind it, out of sight): a message or question of ours opened in
// child mode is made the board's before it appears, or nobody could read or close it.
void TfMain::BelongToTheBoard(QWidget& Window) {
  if (!QGuiApplication::platformName().startsWith("wayland")) return;
  if (Window.windowType() != Qt::Dialog && Window.windowType() != Qt::Window) return;
  QWindow* window = Window.windowHandle();
  if (window != nullptr && window->transientParent() == nullptr) window->setTransientParent(windowHandle());
}

// The desktop gave the keyboard late or took it back: whatever was held is asked for again, and
// a refusal now is told like one at the start.
void TfMain::KeyboardAnswerChanged() {
  FGrabbed = false;
  FGrabRetry.stop();
  UpdateKeyboardGrab();
}

void TfMain::DImageFill() {
  if (DImage->FillingAll()) return DrawBoard(DImage->Bitmap(), DImage->Canvas(), FCurrentChar, FWords, FPictures);
  // After a key only the parts of the old and the new board that differ are drawn again: on a
  // large screen, clearing and redrawing the rest cost more than the key's whole change.
  std::vector<TRect> parts;
  for (const QRect& r : DImage->FillRegion()) parts.push_back({r.left(), r.top(), r.right(), r.bottom()});
  DrawBoard(DImage->Bitmap(), DImage->Canvas(), FCurrentChar, FWords, FPictures, parts);
}

void TfMain::HideMainMenu1Click() {
  File1->menuAction()->setVisible(false);
  Options1->menuAction()->setVisible(false);
  Help1->menuAction()->setVisible(false);
}

void TfMain::KeyPressed(std::uint8_t Key) {
  ++FKeyCount;
  if (Key >= vk::Numpad0 && Key <= vk::Numpad9) Key = std::uint8_t(Key - vk::Numpad0 + '0');
  const int index = SoundIndexOf(Key);
  if (index < 0) return;
  if (SoundFileExists(index)) PlaySoundByIndex(index);
  if (Key == FCurrentChar) return;
  const unsigned char old = FCurrentChar;
  FCurrentChar = Key;
  // The boards of two characters differ only where either picture or caption lies; the rest
  // stays white. Only that part is shown again, which matters on large screens.
  const TDBitmap& board = DImage->Bitmap();
  if (board.Empty() || DImage->NeedFill() || QSize(board.Width(), board.Height()) != DImage->DeviceSize()) {
    DImage->Invalidate();
    return;
  }
  const auto toQRect = [](const TRect& R) { return QRect(QPoint(R.Left, R.Top), QPoint(R.Right, R.Bottom)); };
  QRegion dirty = toQRect(CaptionExtent(board, DImage->Canvas(), old, FWords));
  dirty += toQRect(CaptionExtent(board, DImage->Canvas(), Key, FWords));
  if (IsBoardChar(old) && FPictures[old - FirstTableChar])
    dirty += toQRect(PictureRect(board, *FPictures[old - FirstTableChar]));
  dirty += toQRect(PictureRect(board, BoardPicture(FPictures, Key, FWords, board)));
  DImage->Invalidate(dirty);
}

// X11 repeats a held key as a release and a press with one time stamp. Qt marks such pairs as
// repeats only when the press has already arrived as it reads the release, which under load
// is about every other time: the pair is recognised here from the release that came before.
bool TfMain::IsKeyRepeat(const QKeyEvent& Key) const {
  if (Key.isAutoRepeat()) return true;
  return Key.timestamp() != 0 && Key.timestamp() == FReleaseTime && Key.key() == FReleasedKey &&
         Key.nativeScanCode() == FReleasedScanCode;
}

void TfMain::HandleKey(const QKeyEvent& Key) {
  const std::uint8_t code = VirtualKeyOf(Key);
  if (FChildMode) {
    SetCursorHidden(true);
    const Qt::KeyboardModifiers mods = Key.modifiers();
    if (FLeaveChord.KeyPressed(code, mods & Qt::ControlModifier, mods & Qt::ShiftModifier,
                               mods & (Qt::AltModifier | Qt::MetaModifier))) {
      SetChildMode(false);
      return;
    }
  }
  KeyPressed(code);
}

bool TfMain::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  auto* widget = qobject_cast<QWidget*>(Watched);
  if (widget == nullptr) return false;
  if (type == QEvent::Show || type == QEvent::Hide) {
    // Another window of ours opening takes the keyboard back from the grab; closing, gives it
    // back to the board.
    if (FChildMode && widget != this && widget->isWindow()) {
      if (type == QEvent::Show) {
        BelongToTheBoard(*widget);
        UpdateKeyboardGrab();
      } else QTimer::singleShot(0, this, [this] {
        UpdateKeyboardGrab();
        if (FGrabbed) activateWindow();
      });
    }
    return false;
  }
  if (widget->window() != this) return false;
  if (type == QEvent::Resize && widget == DImage) {
    PlaceChordHint();
    return false;
  }
  if (FChildMode) {
    if (type == QEvent::MouseMove && FCursorHidden) {
      const QPoint at = static_cast<QMouseEvent*>(Event)->globalPosition().toPoint();
      if ((at - FHiddenAt).manhattanLength() > 2) SetCursorHidden(false);
      return false;
    }
    // No menu of any kind for a child's click.
    if (type == QEvent::ContextMenu) return true;
  }
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
    return false;
  // Keys of this window only; a menu opened with the mouse keeps its keys.
  if (type == QEvent::ShortcutOverride) {
    // Accepted: no shortcut fires; the key press follows.
    Event->accept();
    return true;
  }
  // A held key is one press: the keyboard's repeats would restart the word many times a
  // second for as long as a small hand rests on the key. They are consumed all the same.
  const auto* key = static_cast<QKeyEvent*>(Event);
  if (type == QEvent::KeyRelease) {
    FReleasedKey = key->key();
    FReleasedScanCode = key->nativeScanCode();
    FReleaseTime = key->timestamp();
  } else if (!IsKeyRepeat(*key)) {
    HandleKey(*key);
  }
  return true;
}
