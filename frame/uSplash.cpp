#include "frame/uSplash.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "common/uLogger.h"
#include "common/uMsg.h"
#include "graphics/uDrawStyle.h"
#include "graphics/uMath.h"
#include "graphics/uPictureFiles.h"
#include "graphics/uText.h"
#include "platform/pLocale.h"
#include "platform/pVersionInfo.h"
#include "storage/uDIniFile.h"
#include "storage/uFile.h"
#include "storage/uFiles.h"

// --- Run statistics --------------------------------------------------------------------

std::uint32_t RunCount = 0;
std::uint64_t RunTime = 0;
std::uint64_t StartRunTime = 0;
std::string StatisticsVersion;

// The module's start: the run time counts from here.
static const auto ModuleStart = std::chrono::steady_clock::now();

std::uint64_t RunMilliseconds() {
  return std::uint64_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ModuleStart).count());
}

static void RWNum64(TDIniFile& Ini, const char* Key, std::uint64_t& Value, bool Save) {
  std::int64_t v = std::int64_t(Value);
  Ini.RWNum("Statistics", Key, v, Save);
  Value = v < 0 ? 0 : std::uint64_t(v);
}

// Whether this run has been counted: only the first reading of the file does. A later one
// (the file reloaded after a change made outside) would count the run again and take the time
// saved so far as the time before it, so it leaves the figures of memory alone.
static bool RunCounted = false;

void ForgetRunStatistics() { RunCounted = false; }

void RWStatistics(TDIniFile& Ini, bool Save) {
  if (!Save && RunCounted) return;
  if (Save) {
    RunTime = StartRunTime + RunMilliseconds();
    StatisticsVersion = VersionInfo::ProductVersion;
  } else {
    StatisticsVersion.clear();
  }
  Ini.RWString("Statistics", "Version", StatisticsVersion, Save);
  Ini.RWNum("Statistics", "RunCount", RunCount, Save);
  RWNum64(Ini, "RunTime", RunTime, Save);
  Ini.RWNum("Statistics", "ReadCount", ReadCount, Save);
  RWNum64(Ini, "ReadBytes", ReadBytes, Save);
  Ini.RWNum("Statistics", "WriteCount", WriteCount, Save);
  RWNum64(Ini, "WriteBytes", WriteBytes, Save);
  if (!Save) {
    ++RunCount;
    StartRunTime = RunTime;
    RunCounted = true;
  }
}

// --- Splash screen ---------------------------------------------------------------------

QPointer<TfSplash> fSplash;
std::function<std::uint32_t()> SplashTicks = GetTickCount32;
QPointer<QWidget> SplashKeyTarget;

static constexpr int ShowTime = 2000, FadeTime = 1500, StartAlpha = 240;

TfSplash::TfSplash() : TDForm("fSplash") {
  // On top and without a frame, and never the keyboard's: a child may press a key before the
  // splash is gone.
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The splash never keeps the program alive: closing the board ends it, splash or not.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  FSizeable = false;
  Timer1 = new QTimer(this);
  Timer1->setInterval(40);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  FinishCreate();
  // FormCreate: the background is the picture. Until the picture sets the size the window has
  // none worth a background of its own to fill.
  resize(1, 1);
  SetBackground(baUser);
}

TfSplash::~TfSplash() = default;

void TfSplash::SetAlpha(int Value) {
  FAlpha = Value;
  setWindowOpacity(Value / 255.0);
}

void TfSplash::paintEvent(QPaintEvent* Event) {
  ++FPaints;
  TDForm::paintEvent(Event);
}

void TfSplash::StartFade() {
  if (FState == 1) return;
  FState = 1;
  FStartTick = SplashTicks();
}

void TfSplash::Timer1Timer() {
  // Unsigned: the counter's wrap does no harm.
  const std::uint32_t elapsed = SplashTicks() - FStartTick;
  if (FState == 0) {
    if (elapsed >= ShowTime) StartFade();
  } else if (elapsed <= FadeTime) {
    SetAlpha(int((std::int64_t(FadeTime - elapsed) * StartAlpha + FadeTime / 2) / FadeTime));
  } else {
    close();
  }
}

void TfSplash::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  if (FMouseMoves == 0) {
    FMouseStart = p;
  } else {
    const int dx = p.x() - FMouseStart.x(), dy = p.y() - FMouseStart.y();
    if (dx * dx + dy * dy >= 256) StartFade();
  }
  ++FMouseMoves;
}

void TfSplash::mousePressEvent(QMouseEvent*) { StartFade(); }

// A close request of the user's (the window manager's) becomes a fade; the timer closes the
// splash when it has faded. One of the program's own (the application quitting) always wins.
void TfSplash::closeEvent(QCloseEvent* Event) {
  if (FState != 1 && Event->spontaneous()) {
    Event->ignore();
    StartFade();
    return;
  }
  Event->accept();
  FormClose();
}

void TfSplash::FormClose() {
  if (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
  BackBitmap().FreeImage();
  Timer1->stop();
  if (fSplash == this) fSplash = nullptr;
  deleteLater();
}

void TfSplash::keyPressEvent(QKeyEvent* Event) {
  if (SplashKeyTarget) QCoreApplication::sendEvent(SplashKeyTarget, Event);
}

void TfSplash::keyReleaseEvent(QKeyEvent* Event) {
  if (SplashKeyTarget) QCoreApplication::sendEvent(SplashKeyTarget, Event);
}

std::string SplashLogoFile() {
  for (auto it = PictureExtensions.rbegin(); it != PictureExtensions.rend(); ++it) {
    const std::string name = GraphDir + "Logo." + std::string(it->Extension);
    if (FileExists(name)) return name;
  }
  return {};
}

static int Scale(int V, int PixelsPerInch) { return PixelsPerInch == 96 ? V : (V * PixelsPerInch + 48) / 96; }

// The release date of the version information in the regional date and time format.
static std::string ReleaseText() {
  int y = 0, m = 0, d = 0;
  if (std::sscanf(VersionInfo::Release, "%d-%d-%d", &y, &m, &d) != 3) return VersionInfo::Release;
  std::string text;
  if (!RegionalDateTimeToStr(EncodeLocalDateTime(y, m, d, 0, 0, 0, 0), text)) return VersionInfo::Release;
  return text;
}

// The logo at the size it is shown (or the generated picture when there is none): all of the
// picture but the texts and the frame.
static void MakeSplashBase(TDBitmap& Picture, const std::string& LogoFile, int PixelsPerInch, int WorkWidth,
                           int WorkHeight) {
  const int maxWidth = WorkWidth * 3 / 4, maxHeight = WorkHeight * 3 / 4;
  Picture.FreeImage();
  // A logo that does not load is no logo: the generated picture stands in for it.
  if (!LogoFile.empty() && LoadFromFile(Picture, LogoFile) && !Picture.Empty()) {
    int w = Picture.Width(), h = Picture.Height();
    const int minWidth = Scale(200, PixelsPerInch), minHeight = Scale(192, PixelsPerInch);
    while ((w < minWidth || h < minHeight) && w <= maxWidth && h <= maxHeight) {
      w *= 2;
      h *= 2;
    }
    FitByHalving(w, h, maxWidth, maxHeight);
    if (w != Picture.Width() || h != Picture.Height()) Picture.Resize(w, h, nullptr, nullptr);
  } else {
    Picture.FreeImage();
    int w = Scale(512, PixelsPerInch), h = Scale(384, PixelsPerInch);
    FitByHalving(w, h, maxWidth, maxHeight);
    Picture.SetSize(w, h, clNone);
    GenerateRGB(Picture, 2, {clRed, TColor(0x008000), clBlue, clSilver}, ef16, nullptr);
    GenerateRGB(Picture, 12, {clWhite, clBlack, clWhite, clBlack}, ef10, nullptr);
  }
}

TSplashFooter SplashFooter(int Width, int Height, int LineHeight, int DateWidth, int LegalWidth, int Gap) {
  TSplashFooter footer;
  footer.DateX = 9;
  footer.LegalY = footer.DateY = Height - LineHeight - 9;
  // Right-aligned 10 pixels from the border; never further left than the date's margin.
  footer.LegalX = std::max(9, Width - 10 - LegalWidth);
  // Side by side only with a gap between; else the date goes a line higher. (A shadow line
  // lies one pixel below and right of its text.)
  if (footer.DateX + DateWidth + Gap > footer.LegalX) footer.DateY -= LineHeight + 2;
  return footer;
}

static void DrawSplashFrame(TDBitmap& Picture) { Picture.BorderAll(clWhite, clBlack, 8, ef07); }

// The texts and the frame on the base.
static void FinishSplashPicture(TDBitmap& Picture, int PixelsPerInch) {
  if (Picture.Empty()) return;
  const int w = Picture.Width(), h = Picture.Height();

  // The texts on a layer of their own, silver where there is no text, blended in at 12/16.
  TDBitmap layer;
  layer.SetSize(w, h, clSilver);
  layer.FTransparent = true;
  layer.FTransparentColor = clSilver;
  TBitmapCanvas canvas(layer);
  canvas.Brush.Style = bsClear;
  canvas.Font.PixelsPerInch = PixelsPerInch;
  SaveFont(canvas.Font);
  canvas.Font.Name = "Times New Roman";
  canvas.Font.Style = fsBold;
  canvas.Font.SetSize(20);
  EmbossedText(canvas, TRect{16, 16, w - 16, h - 16},
               std::string(VersionInfo::ProductName) + " " + VersionInfo::ProductVersion, clBlack, clWhite,
               clSilver, 2, 1);
  RestoreFont(canvas.Font);
  canvas.Font.Name = "Tahoma";
  canvas.Font.Style = fsBold;
  canvas.Font.SetSize(10);
  const std::string release = ReleaseText();
  std::string legal = std::string(VersionInfo::LegalCopyright) + " " + VersionInfo::CompanyName;
  while (!legal.empty() && legal.back() == ' ') legal.pop_back();
  const TSplashFooter footer = SplashFooter(w, h, canvas.TextHeight("W"), canvas.TextWidth(release),
                                            canvas.TextWidth(legal), Scale(16, PixelsPerInch));
  ShadowText(canvas, footer.DateX, footer.DateY, clNone, clWhite, release);
  ShadowText(canvas, footer.LegalX, footer.LegalY, clNone, clWhite, legal);

  Picture.Bmp(0, 0, &layer, ef12);
  DrawSplashFrame(Picture);
}

void MakeSplashPicture(TDBitmap& Picture, const std::string& LogoFile, int PixelsPerInch, int WorkWidth,
                       int WorkHeight) {
  MakeSplashBase(Picture, LogoFile, PixelsPerInch, WorkWidth, WorkHeight);
  FinishSplashPicture(Picture, PixelsPerInch);
}

void ShowSplash(const std::string& LogoFile, bool BusyCursor) {
  if (!fSplash) fSplash = new TfSplash;
  TfSplash& splash = *fSplash;
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const int ppi = screen != nullptr ? qRound(screen->logicalDotsPerInch()) : 96;
  TDBitmap& picture = splash.BackBitmap();
  MakeSplashBase(picture, LogoFile, ppi, work.width(), work.height());
  // The first frame is the logo in its frame. The texts need the fonts, whose first use costs
  // more than all the rest of the picture; they follow as soon as that frame is on the screen.
  TDBitmap full;
  full.CopyFrom(&picture);
  if (!picture.Empty()) DrawSplashFrame(picture);
  splash.setFixedSize(picture.Width(), picture.Height());
  splash.move(work.left() + (work.width() - picture.Width()) / 2, work.top() + (work.height() - picture.Height()) / 2);
  splash.SetAlpha(StartAlpha);
  splash.show();
  // Where showing painted the frame already (no window manager), painting it again would first
  // wait until the display server has taken the last one.
  if (splash.FPaints == 0) splash.repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The busy cursor is read from the cursor theme, several megabytes for an animated one: the
  // first frame does not wait for it.
  splash.setCursor(Qt::WaitCursor);
  if (BusyCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
  FinishSplashPicture(full, ppi);
  picture.CopyFrom(&full);
  splash.repaint();
  splash.FState = 0;
  splash.FStartTick = SplashTicks();
  splash.Timer1->start();
}

void ShowSplashScreen(bool BusyCursor) { ShowSplash(SplashLogoFile(), BusyCursor); }

void SplashMainFormReady(bool Immediately) {
  if (!fSplash || !fSplash->isVisible()) return;
  fSplash->setCursor(Qt::ArrowCursor);
  while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
  if (Immediately) {
    fSplash->StartFade();
    fSplash->close();
  } else if (SplashTicks() - fSplash->FStartTick >= ShowTime) {
    fSplash->StartFade();
  }
}
