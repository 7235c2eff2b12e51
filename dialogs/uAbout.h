// The about dialog: the program's logo in an animated picture (a moving pattern that the logo
// fades in and out of, turning, with sparks falling from the mouse), the version information and
// the run statistics in a grid, and the doors to the system-information and memory-status
// dialogs. The Help menu opens it with ShowAbout.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/uTypes.h"
#include "dialogs/uModal.h"
#include "graphics/uDrawStyle.h"

class TCanvas;
class TData;
class TDButton;
class TDImage;
class TDTimer;
class TDView;

// --- What the dialog shows, as its owners tell it ---------------------------------------------

// The version-information keys, in their order (the names keep their two-letter prefix).
constexpr int VersionInfoCount = 13;
extern const std::array<std::string_view, VersionInfoCount> VersionInfoNames;
// The value of key Index (0 … 12): ProjectInfo unless a test gives its own.
extern std::function<std::string(int Index)> AboutVersionInfo;

// The run statistics as the statistics module keeps them.
struct TRunStatistics {
  std::uint32_t RunCount = 0;
  std::int64_t NowRunTimeMs = 0;    // since this run started
  std::int64_t TotalRunTimeMs = 0;  // over all runs, this one included
};
// Until the frame sets it: one run, timed from the program's start.
extern std::function<TRunStatistics()> AboutRunStatistics;

// Rows of the two pages: the version information entries that are not empty, and the seven
// statistics (run count, run times, file reads and writes).
std::vector<TStringPair> VersionInfoRows();
std::vector<TStringPair> StatisticsRows();

// --- The animation ---------------------------------------------------------------------------

// A spark of the mouse trail; a program-wide list of them lives in AboutParticles.
struct TParticle {
  std::int32_t X, Y, Life;
  TColor Color;
};
TData& AboutParticles();

constexpr int AboutStyleCount = 15;  // the mapping kinds of RotatedBmp, 0 … 14
constexpr int AboutTextSteps = 200;  // the product name is written for this many timer steps

// The logo's blend level (0 … 16) at TimeMs after the start: fades in over a second, stays for
// almost two, fades out over one and is gone briefly, every four seconds. Once per cycle, while
// it is gone, Style advances (14 wraps to 0); StyleAdvanced guards that.
int LogoLevel(std::int64_t TimeMs, int& Style, bool& StyleAdvanced);

// The logo when there is no logo file: a 64 by 64 pattern, its style chosen by the run count.
void GeneratedLogo(TDBitmap& Logo, std::uint32_t RunCount);

// The picture's state and its drawing, apart from any window, so tests and benchmarks drive it
// with their own clock and random seed.
class TAboutAnimation {
 public:
  explicit TAboutAnimation(std::uint32_t Seed);

  std::unique_ptr<TDBitmap> Logo;  // none: no logo drawn
  int Style = 0;                   // 0 … 14
  int Level = 0;                   // 0 … 16
  bool StyleAdvanced = false;
  std::uint32_t Steps = 0;  // timer steps since the dialog was shown
  std::string ProductName;
  // Bitmap pixels per logical pixel: the product name's font and margin follow it.
  double Ratio = 1;
  // The four colours of the moving background pattern.
  TGenColors Colors{0x6B3510, 0x000000, 0x9C6A2C, 0x1A0C04};

  // One timer step: a new spark at (X, Y).
  void Step(int X, int Y);
  // The frame at TimeMs after the start, drawn over the previous frame in Bitmap.
  void Fill(TDBitmap& Bitmap, TCanvas& Canvas, std::int64_t TimeMs, bool Focused);
  // A whole number below N.
  int Random(int N);
  void NextStyle(int Direction);

 private:
  std::minstd_rand FRandom;
};

// --- The dialog ------------------------------------------------------------------------------

class TfAbout : public TDModalForm {
  Q_OBJECT

 public:
  explicit TfAbout(QWidget* Owner = nullptr);
  ~TfAbout() override;

  TDImage* ImageAbout;
  TDButton* ButtonVersionInfo;
  TDButton* ButtonStatistics;
  TDView* DViewAbout;
  TDButton* ButtonOk;
  TDButton* ButtonSysInfo;
  TDButton* ButtonMemoryStatus;
  TDButton* ButtonBuildParams;
  TDTimer* Timer1;

  TAboutAnimation Animation;
  int Page() const { return FPage; }
  const std::vector<TStringPair>& Rows() const { return FRows; }

  // Finds and loads the logo for the image's present size (or generates one).
  void LoadLogo();
  // Fits a loaded logo to an image of Width by Height: doubled when smaller than half of it in
  // either direction, halved when larger in either direction.
  static void FitLogo(TDBitmap& Logo, int Width, int Height);
  // The tab with this tag (0 version information, 1 statistics).
  void ButtonXClick(int Tag);
  void DTimer1Timer();
  void ImageAboutFill();
  // The dialog's own chords, from whichever control has the focus; true when it was one.
  bool FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
  void RWOptions(bool Save);
  // The clock of the animation: milliseconds since the dialog was shown.
  std::int64_t AnimationTime() const;
  // Shown as the build parameters (Ctrl+Alt+B and the hidden button).
  static std::string BuildParams();

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void LayoutControls();
  void ShowPage();
  int FPage = 0;
  std::vector<TStringPair> FRows;
  std::int64_t FStart = 0;
  int FMouseX = -1, FMouseY = -1;
  bool FRegistered = false;
};

extern TfAbout* fAbout;

// The Help menu's "About": the form is made on first use (owned by Owner), the logo loaded;
// Modal: shown modally and freed afterwards; otherwise shown on top of the others, modeless.
void ShowAbout(QWidget* Owner, bool Modal);
// Frees a modeless about dialog (at shut-down) and the sparks.
void FreeAbout();
