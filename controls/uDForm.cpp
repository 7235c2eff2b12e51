#include "controls/uDForm.h"

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

#include "common/uLogger.h"
#include "controls/uDFormGL.h"
#include "graphics/uDrawStyle.h"
#include "graphics/uMath.h"
#include "graphics/uPictureCodecs.h"
#include "graphics/uPictureFiles.h"
#include "platform/pDrawImage.h"
#include "platform/pModule.h"
#include "storage/uFiles.h"

TColor WindowBackgroundColor = clBtnFace;
bool WindowBackgroundTexture = true;
void (*TranslateFormHook)(QWidget& Form) = nullptr;
void (*PrepareMenuHook)(QMenu& Menu) = nullptr;
std::string GLModuleFile;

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

// --- Icon -----------------------------------------------------------------------------------

// Straight BGRA pixels (alpha in the fourth byte) as an image.
static QImage ImageOfBGRA(const TDBitmap& B) {
  QImage image(B.Width(), B.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < B.Height(); ++y) {
    const std::uint32_t* src = B.ScanLine(y);
    auto* dst = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    // Format_ARGB32 is the same word: blue in the low byte, alpha in the high one.
    std::copy(src, src + B.Width(), dst);
  }
  return image;
}

// An icon image composed once over black and once over white gives back its alpha: the two
// differ by exactly what shows through.
static QImage ImageOfIconDib(std::string_view Dib) {
  TDBitmap black, white;
  pictures::DecodeIconDib(Dib, black, 0x000000);
  pictures::DecodeIconDib(Dib, white, 0xFFFFFF);
  QImage image(black.Width(), black.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < black.Height(); ++y) {
    const std::uint32_t *b = black.ScanLine(y), *w = white.ScanLine(y);
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < black.Width(); ++x) {
      const int cb[3] = {int(b[x] >> 16 & 0xFF), int(b[x] >> 8 & 0xFF), int(b[x] & 0xFF)};
      const int cw[3] = {int(w[x] >> 16 & 0xFF), int(w[x] >> 8 & 0xFF), int(w[x] & 0xFF)};
      const int alpha = std::clamp(255 - (cw[0] - cb[0] + cw[1] - cb[1] + cw[2] - cb[2] + 1) / 3, 0, 255);
      // Over black the colour is premultiplied by the alpha.
      const auto unmultiply = [alpha](int c) { return alpha == 0 ? 0 : std::min(255, (c * 255 + alpha / 2) / alpha); };
      dst[x] = qRgba(unmultiply(cb[0]), unmultiply(cb[1]), unmultiply(cb[2]), alpha);
    }
  }
  return image;
}

static bool IsPng(std::string_view Bytes) {
  return Bytes.size() >= 8 && Bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
}

// The window icon from a picture file, keeping the alpha of PNG and icon files (an icon gives
// every size it holds, and some tools write a PNG under an icon's name); other pictures are
// opaque. An empty icon when nothing can be read.
static QIcon LoadFormIcon(const std::string& FileName) {
  std::string stream;
  QIcon icon;
  if (!ReadStreamFromFile(FileName, stream)) return icon;
  try {
    if (IsPng(stream)) {
      TDBitmap picture;
      pictures::DecodePngRGBA(stream, picture);
      icon.addPixmap(QPixmap::fromImage(ImageOfBGRA(picture)));
      return icon;
    }
    pictures::TCursor in(stream);
    std::uint16_t reserved = 1, type = 0, count = 0;
    if (in.U16LE(reserved) && in.U16LE(type) && in.U16LE(count) && reserved == 0 && (type == 1 || type == 2)) {
      for (int k = 0; k < count; ++k) {
        std::uint8_t w, h, colors, res;
        std::uint16_t planes, bits;
        std::uint32_t size, offset;
        if (!in.U8(w) || !in.U8(h) || !in.U8(colors) || !in.U8(res) || !in.U16LE(planes) || !in.U16LE(bits) ||
            !in.U32LE(size) || !in.U32LE(offset))
          break;
        if (offset >= stream.size()) continue;
        const std::string_view image =
            std::string_view(stream).substr(offset, std::min<std::size_t>(size, stream.size() - offset));
        // One damaged image leaves the others.
        try {
          if (IsPng(image)) {
            TDBitmap picture;
            pictures::DecodePngRGBA(image, picture);
            icon.addPixmap(QPixmap::fromImage(ImageOfBGRA(picture)));
          } else {
            icon.addPixmap(QPixmap::fromImage(ImageOfIconDib(image)));
          }
        } catch (const std::exception& E) {
          MainLogAdd(FileName + ": " + E.what(), mlWarning);
        }
      }
      if (!icon.isNull()) return icon;
    }
    TDBitmap picture;
    if (LoadFromFile(picture, FileName) && !picture.Empty()) {
      QImage image;
      picture.ToBitmap(image);
      icon.addPixmap(QPixmap::fromImage(image));
    }
  } catch (const std::exception& E) {
    MainLogAdd(FileName + ": " + E.what(), mlWarning);
  }
  return icon;
}

TDForm::TDForm(const std::string& Name, QWidget* Parent)
    : QMainWindow(Parent), FName(Name), FBackBitmap(std::make_unique<TDBitmap>()) {
  setObjectName(QString::fromStdString(Name));
  // The back bitmap covers every pixel: nothing is erased before a paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  FBackColor = Color;
}

TDForm::~TDForm() { FGL.reset(); }

void TDForm::FinishCreate() {
  KeepInWorkArea();
  if (!FIconLater) LoadIcon();
  if (OnRWOptions) OnRWOptions(this, false);
  if (TranslateFormHook != nullptr) TranslateFormHook(*this);
}

void TDForm::LoadIcon() {
  FIconLater = false;
  if (parentWidget() != nullptr && !isWindow()) return;
  const std::string icon = IconFileName(FName);
  if (!FileExists(icon)) return;
  const QIcon loaded = LoadFormIcon(icon);
  if (!loaded.isNull()) setWindowIcon(loaded);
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

static bool IsGL(TBackground B) { return B == baOpenGL || B == baOpenGLBitmap; }

void TDForm::UpdateBackBitmap(bool Force) {
  if (!FBackBitmap) return;
  if (FBackground == baNone || FBackground == baOpenGL) {
    FBackBitmap->SetSize(0, 0, clNone);
    FBackStale = false;
    return;
  }
  // The owner's own picture follows neither the colour nor the options: only a new size
  // replaces it.
  const bool current = FBackBitmap->Width() == width() && FBackBitmap->Height() == height() &&
                       (FBackground == baUser || (!FBackStale && Color == FBackColor));
  if (!Force && current) return;
  FBackStale = false;
  FBackBitmap->SetSize(0, 0, clNone);
  // The byte order first, so that the fill is in the order the bitmap is read in.
  FBackBitmap->FRGBOrder = FBackground == baOpenGLBitmap;
  FBackBitmap->SetSize(width(), height(), Color);
  FBackColor = Color;
  ++FBackgroundBuilds;
  if (!FBackBitmap->Empty() && FBackground == baGradient && WindowBackgroundTexture)
    StandardBackground(*FBackBitmap, Color);
}

void TDForm::InvalidateBackBitmap() {
  FBackStale = FBackground != baUser;
  update();
  // The bitmap surface draws the background in its own paint.
  if (FGL) FGL->Widget()->update();
}

// The module's entry point, looked up once per module file; nullptr (with the reason) when it
// cannot be opened.
static TCreateGLBackground GLEntry(std::string& Error) {
  static std::string opened, error;
  static TCreateGLBackground entry = nullptr;
  const std::string file = !GLModuleFile.empty() ? GLModuleFile : ProgramDir() + GLModuleName;
  if (file != opened) {
    opened = file;
    // Never closed: the surfaces it makes run its code until the program ends.
    entry = reinterpret_cast<TCreateGLBackground>(OpenModule({file}, GLBackgroundEntry, error));
  }
  Error = error;
  return entry;
}

void TDForm::EnterGL() {
  std::string error;
  if (const TCreateGLBackground create = GLEntry(error)) {
    TGLBackgroundHost host;
    host.Paint = [this] {
      if (OnGLPaint) OnGLPaint(this);
    };
    host.Pixels = [this](const std::uint8_t*& Block, int& Width, int& Height) {
      UpdateBackBitmap(false);
      Block = FBackBitmap->Empty() ? nullptr : FBackBitmap->Block();
      Width = FBackBitmap->Width();
      Height = FBackBitmap->Height();
    };
    host.Color = [this] { return ColorToRGB(Color) & 0xFFFFFFu; };
    FGL.reset(create(this, FBackground == baOpenGLBitmap, host, error));
  }
  if (!FGL) {
    // Said once: every form after the first would only repeat it.
    static std::string told;
    if (error != told) MainLogAdd("OpenGL background: " + error + "; the plain background is drawn instead", mlWarning);
    told = error;
    return;
  }
  QWidget* surface = FGL->Widget();
  surface->setGeometry(rect());
  surface->lower();
  if (isVisible()) surface->show();
}

void TDForm::SetBackground(TBackground Value) {
  if (Value == FBackground) return;
  // A surface of the other OpenGL kind draws differently: made again.
  FGL.reset();
  FBackground = Value;
  UpdateBackBitmap(true);
  if (IsGL(Value)) EnterGL();
  update();
}

void TDForm::paintEvent(QPaintEvent* Event) {
  if (FBackground == baNone) return QMainWindow::paintEvent(Event);
  // The surface draws itself, below the controls.
  if (FGL) return;
  QPainter painter(this);
  if (FBackground == baOpenGL) {
    // Without OpenGL: the plain colour the surface would have been cleared to.
    const std::uint32_t c = ColorToRGB(Color);
    painter.fillRect(rect(), QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)));
    return;
  }
  UpdateBackBitmap(false);
  if (FBackBitmap->Empty()) return;
  if (FBackBitmap->FRGBOrder)
    FBackBitmap->DrawToDC(painter, 0, 0);
  else
    DrawBottomUp(painter, 0, 0, FBackBitmap->Block(), FBackBitmap->Width(), FBackBitmap->Height(),
                 FBackBitmap->ByteX());
}

void TDForm::resizeEvent(QResizeEvent* Event) {
  QMainWindow::resizeEvent(Event);
  if (FGL) FGL->Widget()->setGeometry(rect());
  if (!isVisible() || Event->size().width() == 0 || Event->size().height() == 0) return;
  // Built when a paint needs it: a form whose children cover it never builds one.
  update();
}

void TDForm::showEvent(QShowEvent* Event) {
  if (!Event->spontaneous()) KeepInWorkArea();
  QMainWindow::showEvent(Event);
}

void TDForm::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::PaletteChange && FBackground != baUser && FBackground != baOpenGLBitmap)
    InvalidateBackBitmap();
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
