#include "game/uMain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "dialogs/uSysInfo.h"
#include "platform/pKeys.h"
#include "sound/uSounds.h"
#include "storage/uRWFile.h"

// The designed client size of the board.
static constexpr int DesignedLeft = 219, DesignedTop = 227;
static constexpr int DesignedWidth = 259, DesignedHeight = 263;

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

  // Every key press of the window reaches KeyPressed before any shortcut, menu or focus
  // handling sees it.
  qApp->installEventFilter(this);

  FinishCreate();
  FormCreate();
}

TfMain::~TfMain() {
  qApp->removeEventFilter(this);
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
}

void TfMain::FormDestroy() {
  PictureCacheBytes = nullptr;
  if (MainIni != nullptr) MainIni->UnregisterRW(RWMethod<&TfMain::RWOptions>(this));
  FreePictures();
}

void TfMain::RWOptions(bool Save) {
  if (LocalIni != nullptr) RWFormPos(*LocalIni, *this, Save);
}

void TfMain::FreePictures() {
  for (auto& p : FPictures) p.reset();
}

void TfMain::FormResize() { FreePictures(); }

void TfMain::resizeEvent(QResizeEvent* Event) {
  TDForm::resizeEvent(Event);
  FormResize();
}

void TfMain::DImageFill() { DrawBoard(DImage->Bitmap(), DImage->Canvas(), FCurrentChar, FWords, FPictures); }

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

bool TfMain::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
    return false;
  auto* widget = qobject_cast<QWidget*>(Watched);
  // Keys of this window only; a menu opened with the mouse keeps its keys.
  if (widget == nullptr || widget->window() != this) return false;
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
    KeyPressed(VirtualKeyOf(*key));
  }
  return true;
}
