#include "controls/uDForm.h"

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>

#include "common/uLogger.h"
#include "graphics/uDrawStyle.h"
#include "graphics/uMath.h"
#include "graphics/uPictureFiles.h"
#include "platform/pDrawImage.h"
#include "storage/uFiles.h"

TColor WindowBackgroundColor = clBtnFace;
bool WindowBackgroundTexture = true;
void (*TranslateFormHook)(QWidget& Form) = nullptr;

static int ScreenPixelsPerInch() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return 96;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? RoundReal(screen->logicalDotsPerInch()) : 96;
}

int ScaleToDPI(int V) {
  const int ppi = ScreenPixelsPerInch();
  return ppi == 96 ? V : RoundDiv(V * ppi, 96);
}

int FormBorder() {
  static const int border = ScaleToDPI(8);
  return border;
}

static QRect WorkArea(const QWidget& Form) {
  const QScreen* screen = Form.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

TDForm::TDForm(const std::string& Name, QWidget* Parent)
    : QMainWindow(Parent), FName(Name), FBackBitmap(std::make_unique<TDBitmap>()) {
  setObjectName(QString::fromStdString(Name));
  // The back bitmap covers every pixel: nothing is erased before a paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  FBackColor = Color;
}

TDForm::~TDForm() = default;

void TDForm::FinishCreate() {
  KeepInWorkArea();
  if (parentWidget() == nullptr || isWindow()) {
    const std::string icon = IconFileName(FName);
    if (FileExists(icon)) {
      TDBitmap picture;
      if (LoadFromFile(picture, icon) && !picture.Empty()) {
        QImage image;
        picture.ToBitmap(image);
        setWindowIcon(QIcon(QPixmap::fromImage(image)));
      }
    }
  }
  if (OnRWOptions) OnRWOptions(this, false);
  if (TranslateFormHook != nullptr) TranslateFormHook(*this);
}

std::string TDForm::IconFileName(const std::string& FormName) {
  std::string name = FormName;
  if (!name.empty() && name[0] == 'f') name.erase(0, 1);
  if (name == "Main") name = InternalName();
  return GraphDir + name + ".ico";
}

void TDForm::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  setWindowTitle(QString::fromStdString(Value));
}

// --- Background -----------------------------------------------------------------------------

void TDForm::UpdateBackBitmap(bool Force) {
  if (!FBackBitmap) return;
  if (FBackground == baNone || FBackground == baOpenGL) {
    FBackBitmap->SetSize(0, 0, clNone);
    return;
  }
  if (!Force && FBackBitmap->Width() == width() && FBackBitmap->Height() == height() && Color == FBackColor)
    return;
  FBackBitmap->SetSize(0, 0, clNone);
  FBackBitmap->SetSize(width(), height(), Color);
  FBackBitmap->FRGBOrder = FBackground == baOpenGLBitmap;
  FBackColor = Color;
  ++FBackgroundBuilds;
  if (!FBackBitmap->Empty() && FBackground == baGradient && WindowBackgroundTexture)
    StandardBackground(*FBackBitmap, Color);
}

void TDForm::SetBackground(TBackground Value) {
  if (Value == FBackground) return;
  FBackground = Value;
  UpdateBackBitmap(true);
  update();
}

void TDForm::paintEvent(QPaintEvent* Event) {
  if (FBackground == baNone) return QMainWindow::paintEvent(Event);
  UpdateBackBitmap(false);
  QPainter painter(this);
  if (FBackBitmap->Empty()) return;
  if (FBackBitmap->FRGBOrder)
    FBackBitmap->DrawToDC(painter, 0, 0);
  else
    DrawBottomUp(painter, 0, 0, FBackBitmap->Block(), FBackBitmap->Width(), FBackBitmap->Height(),
                 FBackBitmap->ByteX());
}

void TDForm::resizeEvent(QResizeEvent* Event) {
  QMainWindow::resizeEvent(Event);
  if (!isVisible() || Event->size().width() == 0 || Event->size().height() == 0) return;
  UpdateBackBitmap(false);
  update();
}

void TDForm::showEvent(QShowEvent* Event) {
  if (!Event->spontaneous()) KeepInWorkArea();
  QMainWindow::showEvent(Event);
}

void TDForm::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::PaletteChange && FBackground != baUser && FBackground != baOpenGLBitmap)
    UpdateBackBitmap(true);
  QMainWindow::changeEvent(Event);
}

// --- Full screen ----------------------------------------------------------------------------

// Linux desktops keep their panels out of a full-screen window by themselves, so there is no
// task bar to hide, and the display mode stays as it is.
void TDForm::SetFullScreen(bool Value) {
  if (Value == FFullScreen) return;
  FFullScreen = Value;
  ApplyFullScreen(Value);
}

void TDForm::ApplyFullScreen(bool Full) {
  if (Full) {
    FWindowPlacement = saveGeometry();
    FPlacementSaved = !FWindowPlacement.isEmpty();
    showFullScreen();
    UpdateBackBitmap(false);
  } else {
    showNormal();
    if (FPlacementSaved) {
      restoreGeometry(FWindowPlacement);
      FPlacementSaved = false;
    }
  }
  update();
}

// --- Placement ------------------------------------------------------------------------------

void TDForm::KeepInWorkArea() {
  const QRect r = WorkArea(*this);
  const QRect frame = frameGeometry();
  int left = frame.left(), top = frame.top();
  const int w = frame.width(), h = frame.height();
  if (left + w > r.right() + 1) left = r.right() + 1 - w;
  if (top + h > r.bottom() + 1) top = r.bottom() + 1 - h;
  if (left < r.left()) left = r.left();
  if (top < r.top()) top = r.top();
  if (left != frame.left() || top != frame.top()) move(left, top);
}

void TDForm::CenterPosition(int& X, int& Y) const {
  const QWidget* active = ActiveForm();
  const QRect frame = frameGeometry();
  if (active != nullptr && active != this) {
    const QRect a = active->frameGeometry();
    X = (a.width() - frame.width()) / 2 + a.left();
    Y = (a.height() - frame.height()) / 2 + a.top();
  } else {
    const QRect r = WorkArea(*this);
    X = r.left() + (r.width() - frame.width()) / 2;
    Y = r.top() + (r.height() - frame.height()) / 2;
  }
}

void TDForm::CenterForm() {
  int x = 0, y = 0;
  CenterPosition(x, y);
  move(x, y);
}

void TDForm::FitComboBox(QComboBox& ComboBox) const {
  ComboBox.resize(width() - ComboBox.x() - FormBorder(), ComboBox.height());
}

TWindowState TDForm::WindowState() const {
  if (windowState() & Qt::WindowMinimized) return wsMinimized;
  if (windowState() & Qt::WindowMaximized) return wsMaximized;
  return wsNormal;
}

void TDForm::SetWindowState(TWindowState State) {
  switch (State) {
    case wsNormal: setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)); break;
    case wsMinimized: setWindowState(windowState() | Qt::WindowMinimized); break;
    case wsMaximized: setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized); break;
  }
}

// Left and Top are the window frame's corner, Width and Height the client size, so that what
// is read back places the window exactly where it was.
TBounds TDForm::Bounds() const { return {x(), y(), width(), height()}; }

void TDForm::SetBounds(const TBounds& B) {
  move(B.Left, B.Top);
  if (B.Width > 0 && B.Height > 0) resize(B.Width, B.Height);
}

void TDForm::CenteredPosition(int Width, int Height, int& Left, int& Top) const {
  const QWidget* main = parentWidget();
  if (main != nullptr && main != this) {
    const QRect a = main->frameGeometry();
    Left = (a.width() - Width) / 2 + a.left();
    Top = (a.height() - Height) / 2 + a.top();
  } else {
    const QRect r = WorkArea(*this);
    Left = r.left() + (r.width() - Width) / 2;
    Top = r.top() + (r.height() - Height) / 2;
  }
}

// --- Free helpers ---------------------------------------------------------------------------

QWidget* ActiveForm() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) != nullptr && w->parentWidget() == nullptr) return w;
  return nullptr;
}

void ShowForm(QWidget* Form) {
  if (Form == nullptr) return;
  if (!Form->isVisible()) {
    Form->show();
  } else {
    Form->raise();
    Form->activateWindow();
  }
}

bool FormVisible(const QWidget* Form) { return Form != nullptr && Form->isVisible(); }
