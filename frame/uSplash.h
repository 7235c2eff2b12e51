// The splash screen that greets the user while the program starts, fading out once the main
// form is ready, and the run statistics kept in the main options file.
#pragma once

#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

#include "controls/uDForm.h"

class TDIniFile;

// --- Run statistics --------------------------------------------------------------------

extern std::uint32_t RunCount;
extern std::uint64_t RunTime;       // milliseconds over all runs, as of the last save
extern std::uint64_t StartRunTime;  // RunTime as read at start
extern std::string StatisticsVersion;
// Milliseconds since the program started.
std::uint64_t RunMilliseconds();
// Reads or writes the section "Statistics"; the first reading counts this run and takes over
// the stored file counters, so they add up over runs; later readings (a reload) change nothing.
void RWStatistics(TDIniFile& Ini, bool Save);
// As at the program's start: the next reading counts a run again.
void ForgetRunStatistics();

// --- Splash screen ---------------------------------------------------------------------

class TfSplash : public TDForm {
  Q_OBJECT

 public:
  TfSplash();
  ~TfSplash() override;

  QTimer* Timer1 = nullptr;

  int FMouseMoves = 0;
  QPoint FMouseStart;
  int FState = 0;  // 0 showing, 1 fading
  std::uint32_t FStartTick = 0;
  int FPaints = 0;

  void Timer1Timer();
  void StartFade();
  // The window's alpha, 0 … 255.
  int Alpha() const { return FAlpha; }
  void SetAlpha(int Value);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;

 private:
  void FormClose();
  int FAlpha = 255;
};

// The splash while it exists; cleared when it closes.
extern QPointer<TfSplash> fSplash;
// The clock the splash times itself by (milliseconds, wrapping); tests drive their own.
extern std::function<std::uint32_t()> SplashTicks;
// Keys that reach the splash go on to this window: the board is the child's from its first key.
extern QPointer<QWidget> SplashKeyTarget;

// The first "Logo." file in the graphics folder, extensions tried from the last picture type to
// the first; empty when there is none.
std::string SplashLogoFile();
// The splash's picture for a screen of PixelsPerInch whose work area is WorkWidth x WorkHeight:
// the logo grown by doubling and shrunk by halving, or a generated gradient; then the product's
// name and version, release and copyright, and a bevelled frame.
void MakeSplashPicture(TDBitmap& Picture, const std::string& LogoFile, int PixelsPerInch, int WorkWidth,
                       int WorkHeight);
// Where the release date (lower left) and the copyright (lower right) stand on a picture of
// Width x Height, their lines LineHeight high and their texts DateWidth and LegalWidth wide:
// on one line when they fit with Gap between them, else the date a line above.
struct TSplashFooter {
  int DateX = 0, DateY = 0, LegalX = 0, LegalY = 0;
};
TSplashFooter SplashFooter(int Width, int Height, int LineHeight, int DateWidth, int LegalWidth, int Gap);
void ShowSplashScreen(bool BusyCursor);
// Shows the splash with LogoFile's picture; the splash's busy cursor, and with BusyCursor the
// application's, once its first frame is painted.
void ShowSplash(const std::string& LogoFile, bool BusyCursor = false);
// With Immediately the splash closes now; otherwise it fades if it has been shown 2 s.
void SplashMainFormReady(bool Immediately);
