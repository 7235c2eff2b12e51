/*
 * Shows the program's about box: an animated picture above a grid with two switchable pages.
 * ShowAbout keeps one dialog in fAbout and loads its logo before showing it. Showing the form
 * restarts the clock and the timer; a tick only adds a spark and invalidates the picture, whose
 * fill callback then has Animation draw the next frame over the last one. The grid reads its cells
 * from FRows, which ShowPage rebuilds before it lays out the controls. The sparks live in one
 * program-wide list, so they outlast a dialog until later frames use them up or FreeAbout clears
 * them.
 */
#include "dialogs/uAbout.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/uData.h"
#include "common/uMsg.h"
#include "common/uStrings.h"
#include "common/uTranslate.h"
#include "controls/uDButton.h"
#include "controls/uDImage.h"
#include "controls/uDTimer.h"
#include "controls/uDView.h"
#include "dialogs/uOptions.h"
#include "dialogs/uSysInfo.h"
#include "expr/uOutputFormat.h"
#include "graphics/uColor.h"
#include "graphics/uPictureFiles.h"
#include "graphics/uText.h"
#include "platform/pSystemColors.h"
#include "platform/pVersionInfo.h"
#include "storage/uDIniFile.h"
#include "storage/uFile.h"
#include "storage/uFiles.h"
#include "storage/uRWFile.h"

TfAbout* fAbout = nullptr;

// The position is the key's index: VersionValue receives it and the built-in source casts it to
// TProjectInfoName, so the order here must agree with that enum.
const std::array<std::string_view, VersionInfoCount> VersionInfoNames = {
    "piFileVersion",  "piFileDescription",  "piLegalCopyright", "piCompanyName", "piInternalName",
    "piLegalTrademarks", "piOriginalFilename", "piProductName", "piProductVersion", "piAuthor",
    "piEMail",        "piRelease",          "piWeb"};

namespace {

const auto ProgramStart = std::chrono::steady_clock::now();

// This checks the number of keys only, not their order.
static_assert(VersionInfoCount == ProjectInfoCount);
std::string BuiltInVersionInfo(int Index) { return ProjectInfo(TProjectInfoName(Index)); }

// With a single run known, the total run time equals the present one.
TRunStatistics OneRun() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ProgramStart);
  return {1, ms.count(), ms.count()};
}

// Calling an empty std::function throws, so a cleared hook falls back to the built-in values.
std::string VersionValue(int Index) { return AboutVersionInfo ? AboutVersionInfo(Index) : BuiltInVersionInfo(Index); }

// The styles a generated logo takes, by the run count.
constexpr int LogoStyles[5] = {0, 2, 4, 12, 15};

}  // namespace

std::function<std::string(int Index)> AboutVersionInfo = BuiltInVersionInfo;
std::function<TRunStatistics()> AboutRunStatistics = OneRun;

TData& AboutParticles() {
  static TData particles;
  // Step and Fill cast the items to TParticle, so the list must hold records of that size before
  // the first Add.
  if (particles.Objects()) particles.SetItemSize(sizeof(TParticle));
  return particles;
}

std::vector<TStringPair> VersionInfoRows() {
  std::vector<TStringPair> rows;
  for (int i = 0; i < VersionInfoCount; ++i) {
    std::string value = VersionValue(i);
    if (value.empty()) continue;
    // substr(2) cuts the prefix, so piFileVersion goes into SplitWords as FileVersion; the result
    // is then translated.
    rows.push_back({Translate(SplitWords(VersionInfoNames[std::size_t(i)].substr(2))), std::move(value)});
  }
  return rows;
}

std::vector<TStringPair> StatisticsRows() {
  const TRunStatistics s = AboutRunStatistics ? AboutRunStatistics() : TRunStatistics{};
  // The counters are unsigned, while BToStr is given a signed number; a count above INT64_MAX is
  // held at that limit instead of turning negative.
  const auto bytes = [](std::uint64_t B) { return BToStr(std::int64_t(std::min<std::uint64_t>(B, INT64_MAX)), nsRegional); };
  // The 500 ms added to the present run time make a cut to whole seconds round to the nearest:
  // 1600 ms becomes 2100, which gives 2 and not 1.
  return {{Translate("Run Count"), NToS(s.RunCount, 0, nsRegional)},
          {Translate("Now Run Time"), MsToStr(4, 0, false, s.NowRunTimeMs + 500, nsRegional)},
          {Translate("Total Run Time"), MsToStr(4, 3, false, s.TotalRunTimeMs, nsRegional)},
          {Translate("I/O Read Count"), NToS(ReadCount, 0, nsRegional)},
          {Translate("I/O Read Bytes"), bytes(ReadBytes)},
          {Translate("I/O Write Count"), NToS(WriteCount, 0, nsRegional)},
          {Translate("I/O Write Bytes"), bytes(WriteBytes)}};
}

// --- The animation ---------------------------------------------------------------------------

int LogoLevel(std::int64_t TimeMs, int& Style, bool& StyleAdvanced) {
  // o counts 32 steps a second; one cycle is 128 of them.
  const std::int64_t o = std::max<std::int64_t>(0, TimeMs) * 32 / 1000;
  // r runs at half the speed of t, so the 32 steps of a fade cover the 16 blend levels. At 500 ms,
  // o and t are 16 and r is 8, half blended.
  const int t = int(o % 128), r = int(o / 2 % 64);
  if (t <= 32) {
    StyleAdvanced = false;
    return r;
  }
  if (t <= 92) return 16;
  // Steps 125 to 127 last about 94 ms, several frames at 40 a second, so the flag lets only the
  // first of them change Style. It is cleared again in the next fade-in.
  if (t >= 125) {
    if (!StyleAdvanced) {
      StyleAdvanced = true;
      Style = Style >= AboutStyleCount - 1 ? 0 : Style + 1;
    }
    return 0;
  }
  // Here t is 93 to 124 and r is 46 to 62, so the level falls from 16 to 0 and joins both
  // neighbouring phases without a jump.
  return 62 - r;
}

void GeneratedLogo(TDBitmap& Logo, std::uint32_t RunCount) {
  Logo.SetSize(64, 64, clNone);
  Logo.FTransparentColor = clNone;
  // The run count picks one of five styles in turn: run 7 gives index 2, which is style 4.
  GenerateRGB(Logo, LogoStyles[RunCount % 5], {clBtnFace, clBlack, clBtnFace, clWhite}, ef16, nullptr);
}

// A multiplicative generator cannot leave state zero, so seed 0 counts as 1 and both give the same
// sequence.
TAboutAnimation::TAboutAnimation(std::uint32_t Seed) : FRandom(Seed == 0 ? 1 : Seed) {}

// For N of 1 or less the result is 0 and no number is drawn from the generator; otherwise it is 0
// to N - 1.
int TAboutAnimation::Random(int N) { return N <= 1 ? 0 : int(FRandom() % std::uint32_t(N)); }

void TAboutAnimation::NextStyle(int Direction) {
  // Going back adds 14 before the modulo, which keeps the sum from going negative: from style 0 it
  // leads to 14, from 3 to 2.
  Style = (Style + (Direction < 0 ? AboutStyleCount - 1 : 1)) % AboutStyleCount;
}

void TAboutAnimation::Step(int X, int Y) {
  ++Steps;
  auto* p = static_cast<TParticle*>(AboutParticles().Add());
  p->X = X;
  p->Y = Y;
  // Life is 160 to 270 and Fill takes 10 per frame, so a spark is drawn in 15 to 26 frames unless
  // it drops out of the picture first.
  p->Life = 160 + Random(111);
  p->Color = TColor(SpectrumColor(256 + Random(256)));
}

void TAboutAnimation::Fill(TDBitmap& Bitmap, TCanvas& Canvas, std::int64_t TimeMs, bool Focused) {
  if (Bitmap.Empty()) return;
  const int W = Bitmap.Width(), H = Bitmap.Height();
  // Three sixteenths of the pattern over the last frame: what was drawn before fades out.
  GenerateRGB(Bitmap, 0, 0, W - 1, H - 1, Style, Colors, ef03, int(TimeMs * 16 / 1000), nullptr);

  // This may advance Style, but only while it returns 0 and no logo is drawn, so the change is
  // never seen as a jump.
  Level = LogoLevel(TimeMs, Style, StyleAdvanced);
  // The turn value runs through 0 to 1023 in eight seconds, two logo cycles; it follows the clock,
  // so a late frame does not slow the turning.
  if (Level != 0 && Logo && !Logo->Empty())
    Bitmap.RotatedBmp(Logo.get(), Style, int(TimeMs * 128 / 1000 % 1024), TEffect(Level));

  TData& particles = AboutParticles();
  // Backwards, so that deleting an item leaves the indexes still to be visited unchanged. Sparks
  // age per call of Fill, not by TimeMs.
  for (int i = particles.Count() - 1; i >= 0; --i) {
    auto* p = static_cast<TParticle*>(particles.Get(i));
    p->Life -= 10;
    p->Y += 2;
    p->X += Random(5) - 2;
    if (p->Y >= H || p->Life < 1) {
      particles.Delete(i);
      continue;
    }
    // The spark fades with its life: 260 left gives effect 16, 100 gives 6, and below 16 it gives
    // 0.
    Bitmap.Bar(p->X - 1, p->Y - 1, p->X + 2, p->Y + 2, p->Color, TEffect(std::min(16, p->Life / 16)));
  }

  // Steps is counted by the timer and not by the clock; at 40 steps a second the name stays for
  // about five seconds.
  if (Steps <= AboutTextSteps && !ProductName.empty()) {
    Canvas.Font.Name = "Times New Roman";
    Canvas.Font.Style = fsBold;
    // The size is set anew in every frame before Height is multiplied, so the ratio does not build
    // up from frame to frame.
    Canvas.Font.SetSize(-24);
    // Sized in screen pixels, as on a desktop at 96 dpi.
    Canvas.Font.Height = int(std::lround(Canvas.Font.Height * Ratio));
    Canvas.Brush.Style = bsClear;
    const int inset = int(std::lround(16 * Ratio));
    EmbossedText(Canvas, {inset, inset, W - 1 - inset, H - 1 - inset}, ProductName, clBlack, clWhite, clSilver, 2, 1);
  }

  Bitmap.Border(0, 0, W - 1, H - 1, clBlack, clWhite, 1, ef12);
  Bitmap.Border(1, 1, W - 2, H - 2, clBlack, clWhite, 1, ef08);
  Bitmap.Border(2, 2, W - 3, H - 3, clBlack, clWhite, 1, ef04);
  if (Focused) Bitmap.BorderAll(clHighlight, clHighlight, 3, ef08);
}

// --- The dialog ------------------------------------------------------------------------------

TfAbout::TfAbout(QWidget* Owner)
    : TDModalForm("fAbout", Owner),
      Animation(std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count())) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetCaption(Translate("About"));
  setWindowTitle(QString::fromStdString(Caption()));
  resize(ScaleToDPI(344), ScaleToDPI(480));
  setMinimumSize(ScaleToDPI(344), ScaleToDPI(451));
  SetBackground(baGradient);
  // The form filters its own events too, so the key chords also work when the form itself receives
  // the key.
  installEventFilter(this);

  ImageAbout = new TDImage(this);
  ImageAbout->setObjectName("ImageAbout");
  ImageAbout->AssignZoom(1);
  ImageAbout->SetDisplayMode(dmCustom);
  ImageAbout->setFocusPolicy(Qt::StrongFocus);
  ImageAbout->OnFill = [this](TDImage*) { ImageAboutFill(); };
  ImageAbout->installEventFilter(this);

  const auto button = [this](const char* Name, const char* Caption) {
    auto* b = new TDButton(Name, Translate(Caption), this);
    b->installEventFilter(this);
    return b;
  };
  ButtonVersionInfo = button("ButtonVersionInfo", "&Version Info");
  ButtonStatistics = button("ButtonStatistics", "&Statistics");
  ButtonVersionInfo->OnClick = [this](TDButton*) { ButtonXClick(0); };
  ButtonStatistics->OnClick = [this](TDButton*) { ButtonXClick(1); };

  DViewAbout = new TDView(this);
  DViewAbout->setObjectName("DViewAbout");
  DViewAbout->AssignZoom(1);
  DViewAbout->installEventFilter(this);
  DViewAbout->OnGetData = [this](TDView*, std::string& Data, int Col, int Row, const TRect&) {
    // A row outside FRows leaves Data as it was; the rows can already have been replaced while the
    // grid still has its former row count.
    if (Row < 0 || std::size_t(Row) >= FRows.size()) return;
    Data = Col == 0 ? FRows[std::size_t(Row)].Name : FRows[std::size_t(Row)].Value;
  };

  ButtonOk = button("ButtonOk", "&OK");
  ButtonOk->SetDefault(true);
  ButtonOk->SetCancel(true);
  ButtonOk->OnClick = [this](TDButton*) { SetModalResult(mrOk); };
  ButtonSysInfo = button("ButtonSysInfo", "&System Info...");
  ButtonSysInfo->OnClick = [](TDButton*) { ShowSysInfo(); };
  ButtonMemoryStatus = button("ButtonMemoryStatus", "&Memory Status...");
  ButtonMemoryStatus->setToolTip(QString::fromStdString(Translate("Memory Status...")));
  ButtonMemoryStatus->OnClick = [](TDButton*) { ShowMemStatus(); };
  ButtonBuildParams = button("ButtonBuildParams", "&Build Params");
  ButtonBuildParams->OnClick = [](TDButton*) { Information(BuildParams()); };
  ButtonMemoryStatus->hide();
  ButtonBuildParams->hide();

  // The timer has no parent, unlike the controls, so the destructor must delete it. It stays
  // disabled until showEvent.
  Timer1 = new TDTimer;
  // 40 events a second: one frame every 25 ms, steady whatever a frame costs.
  Timer1->SetEventStep(esFrequency);
  Timer1->SetInterval(40);
  Timer1->SetActiveOnly(true);
  Timer1->SetEnabled(false);
  Timer1->OnTimer = [this](TDTimer*) { DTimer1Timer(); };
  Timer1->Loaded();

  // An empty name is allowed; Fill then writes no text.
  Animation.ProductName = VersionValue(7);  // piProductName

  LayoutControls();
  // With an ini, filling the grid is left to RWOptions, which ends in ShowPage when loading;
  // without one it is done here. FRegistered records which way was taken, for the destructor.
  if (MainIni != nullptr) {
    FRegistered = true;
    MainIni->RegisterRW(RWMethod<&TfAbout::RWOptions>(this));
  } else {
    ShowPage();
  }
  FinishCreate();
}

TfAbout::~TfAbout() {
  // Only the shared dialog clears the pointer; another instance leaves it alone. ShowAbout and
  // FreeAbout rely on this after their delete.
  if (fAbout == this) fAbout = nullptr;
  delete Timer1;
  // MainIni is tested again because it may have gone since the constructor registered with it.
  if (FRegistered && MainIni != nullptr) MainIni->UnregisterRW(RWMethod<&TfAbout::RWOptions>(this));
}

void TfAbout::RWOptions(bool Save) {
  if (LocalIni != nullptr) RWFormPos(*LocalIni, *this, Save);
  if (MainIni != nullptr) DViewAbout->RWOptions(*MainIni, Save);
  if (!Save) ShowPage();
}

// Makes one step at most, with doubling tested first. For an image of 300 by 200, a logo of 64 by
// 64 becomes 128 by 128, and one of 400 by 150 becomes 200 by 75.
void TfAbout::FitLogo(TDBitmap& Logo, int Width, int Height) {
  if (Logo.Empty() || Width < 1 || Height < 1) return;
  const int w = Logo.Width(), h = Logo.Height();
  if (2 * w < Width || 2 * h < Height)
    Logo.Resize(2 * w, 2 * h, nullptr, nullptr);
  else if (w > Width || h > Height)
    Logo.Resize(std::max(1, w / 2), std::max(1, h / 2), nullptr, nullptr);
}

// Tries "Logo" with every texture extension before the internal name, and the first existing file
// wins. If that file fails to load, no further name is tried and the logo is generated.
void TfAbout::LoadLogo() {
  auto logo = std::make_unique<TDBitmap>();
  std::string fileName;
  for (const std::string& base : {std::string("Logo"), InternalName()}) {
    for (std::string_view ext : TextureExtensions) {
      const std::string name = GraphDir + base + "." + std::string(ext);
      if (FileExists(name)) {
        fileName = name;
        break;
      }
    }
    // The break above leaves only the extension loop; this one keeps the second name from
    // replacing a hit.
    if (!fileName.empty()) break;
  }
  // A file that does not load (reported by the loader) is no logo, as a missing one.
  if (!fileName.empty() && LoadFromFile(*logo, fileName) && !logo->Empty()) {
    const QSize size = ImageAbout->DeviceSize();
    FitLogo(*logo, size.width(), size.height());
  } else {
    const TRunStatistics s = AboutRunStatistics ? AboutRunStatistics() : TRunStatistics{};
    GeneratedLogo(*logo, s.RunCount);
  }
  Animation.Logo = std::move(logo);
}

void TfAbout::ButtonXClick(int Tag) {
  FPage = Tag == 1 ? 1 : 0;
  ShowPage();
}

// Takes a snapshot: the statistics are read anew on a tab click, a resize or a load of the
// options, not while the page just stands open.
void TfAbout::ShowPage() {
  ButtonVersionInfo->SetDown(FPage == 0);
  ButtonStatistics->SetDown(FPage == 1);
  FRows = FPage == 1 ? StatisticsRows() : VersionInfoRows();
  // At least 3, so that the first column, a third of it, is never narrower than 1. A width of 300
  // gives columns of 100 and 176.
  const int gridWidth = std::max(3, width() - 2 * FormBorder());
  DViewAbout->SetRowCount(0);
  DViewAbout->SetColumnCount(0);
  DViewAbout->AddColumn(DelAmpersands(Translate("Item Name")), gridWidth / 3);
  DViewAbout->AddColumn(DelAmpersands(Translate("Value")), std::max(1, gridWidth * 2 / 3 - 24));
  DViewAbout->SetRowCount(int(FRows.size()));
  DViewAbout->DataChanged();
  LayoutControls();
}

// Places everything from the bottom up: buttons, grid, tabs, and the picture gets what is left.
// The grid's rows must be set before, as its needed height decides the rest, so changing the page
// can also resize the picture.
void TfAbout::LayoutControls() {
  const int b = FormBorder(), h = ScaleToDPI(23), tabH = ScaleToDPI(20);
  const int bottom = height() - b - h;
  const int okW = ScaleToDPI(75);
  ButtonOk->setGeometry(width() - b - okW, bottom, okW, h);
  int x = b;
  for (TDButton* button : {ButtonSysInfo, ButtonMemoryStatus, ButtonBuildParams}) {
    const int w = ScaleToDPI(button == ButtonSysInfo ? 96 : 104);
    button->setGeometry(x, bottom, w, h);
    // A hidden button takes no room. isHidden is used since no child counts as visible before the
    // dialog itself is shown.
    if (!button->isHidden()) x += w + b;
  }
  // The grid as high as its rows need, but the picture keeps some room.
  const int tabsAndPicture = tabH + b + ScaleToDPI(64);
  // The upper limit is raised to the lower one when the form is very low, because std::clamp needs
  // them in order. With a border of 8, height 480 and no scaling, bottom is 449 and the grid gets
  // at most 349.
  const int gridH = std::clamp(DViewAbout->NeededHeight(), ScaleToDPI(24), std::max(ScaleToDPI(24), bottom - b - tabsAndPicture));
  const int gridTop = bottom - b - gridH;
  DViewAbout->setGeometry(b, gridTop, std::max(1, width() - 2 * b), gridH);
  const int tabW = ScaleToDPI(88);
  ButtonVersionInfo->setGeometry(b, gridTop - tabH, tabW, tabH);
  ButtonStatistics->setGeometry(b + tabW, gridTop - tabH, tabW, tabH);
  ImageAbout->setGeometry(b, b, std::max(1, width() - 2 * b), std::max(1, gridTop - tabH - 2 * b));
}

void TfAbout::resizeEvent(QResizeEvent* Event) {
  TDModalForm::resizeEvent(Event);
  // The column widths come from the form's width, so the page is rebuilt and not merely laid out
  // again.
  ShowPage();
}

std::int64_t TfAbout::AnimationTime() const {
  // Multiplying before dividing keeps the milliseconds; the lower limit of 1 avoids a division by
  // zero.
  return (PerformanceCounter() - FStart) * 1000 / std::max<std::int64_t>(1, PerformanceFrequency);
}

void TfAbout::showEvent(QShowEvent* Event) {
  TDModalForm::showEvent(Event);
  // Clock and step count start over, so the product name appears again at each showing, while
  // Style goes on from where it was.
  FStart = PerformanceCounter();
  Animation.Steps = 0;
  Animation.StyleAdvanced = false;
  Timer1->SetEnabled(true);
  // The first step is made at once instead of waiting for the timer.
  DTimer1Timer();
}

void TfAbout::hideEvent(QHideEvent* Event) {
  Timer1->SetEnabled(false);
  TDModalForm::hideEvent(Event);
}

void TfAbout::DTimer1Timer() {
  // Before the mouse came over the picture the sparks rise from its middle.
  const QSize size = ImageAbout->DeviceSize();
  const int x = FMouseX >= 0 ? FMouseX : size.width() / 2, y = FMouseY >= 0 ? FMouseY : size.height() / 2;
  Animation.Step(x, y);
  ImageAbout->Invalidate();
}

void TfAbout::ImageAboutFill() {
  // Read for every frame, so a changed pixel ratio takes effect with the next one.
  Animation.Ratio = ImageAbout->PixelRatio();
  Animation.Fill(ImageAbout->Bitmap(), ImageAbout->Canvas(), AnimationTime(), ImageAbout->IsFocused());
}

// Built from compile-time macros, so it describes how this source was compiled. Clang is tested
// first because it defines __GNUC__ as well.
std::string TfAbout::BuildParams() {
  std::string text = "Compiler: ";
#if defined(__clang__)
  text += "Clang " __clang_version__;
#elif defined(__GNUC__)
  text += "GCC " __VERSION__;
#endif
  text += "\nC++: " + std::to_string(__cplusplus) + "\nQt: " QT_VERSION_STR;
#if defined(__OPTIMIZE__)
  text += "\nOptimization: on";
#else
  text += "\nOptimization: off";
#endif
#if defined(NDEBUG)
  text += "\nAssertions: off";
#else
  text += "\nAssertions: on";
#endif
#if defined(__SANITIZE_ADDRESS__)
  text += "\nAddress sanitizer: on";
#endif
  return text + "\n";
}

bool TfAbout::FormKeyDown(int Key, Qt::KeyboardModifiers Shift) {
  // Other modifier bits, such as the keypad's, are masked out; Ctrl and Alt must be held without
  // Shift.
  const Qt::KeyboardModifiers chord = Shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  if (chord != (Qt::ControlModifier | Qt::AltModifier)) return false;
  if (Key == Qt::Key_M) {
    ShowMemStatus();
    return true;
  }
  if (Key == Qt::Key_B) {
    // The text becomes the form's tool tip, shown even while the window is inactive, whereas the
    // button opens a message.
    setToolTip(QString::fromStdString(BuildParams()));
    setAttribute(Qt::WA_AlwaysShowToolTips, true);
    return true;
  }
  return false;
}

bool TfAbout::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::KeyPress: {
      // Handled here, the key does not travel on to the form as well.
      const auto* key = static_cast<QKeyEvent*>(Event);
      if (FormKeyDown(key->key(), key->modifiers())) return true;
      break;
    }
    case QEvent::MouseMove:
      if (Watched == ImageAbout) {
        // Kept in bitmap pixels, the unit in which DTimer1Timer and Fill place the sparks.
        const QPoint at = ImageAbout->ToBitmap(static_cast<QMouseEvent*>(Event)->position());
        FMouseX = at.x();
        FMouseY = at.y();
      }
      break;
    case QEvent::MouseButtonPress:
      // Returning true keeps the press from the image, so the focus has to be set by hand. Any
      // button starts the drag; left and right also change the style.
      if (Watched == ImageAbout) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() == Qt::LeftButton) Animation.NextStyle(1);
        if (mouse->button() == Qt::RightButton) Animation.NextStyle(-1);
        ImageAbout->setFocus();
        // The window is dragged by its picture.
        if (QWindow* window = windowHandle()) window->startSystemMove();
        return true;
      }
      break;
    default: break;
  }
  return TDModalForm::eventFilter(Watched, Event);
}

void ShowAbout(QWidget* Owner, bool Modal) {
  // A dialog that still exists is used again with its logo, and a modal call then frees that one
  // too.
  if (fAbout == nullptr) {
    fAbout = new TfAbout(Owner);
    fAbout->LoadLogo();
  }
  if (Modal) {
    fAbout->ShowModal();
    delete fAbout;
    return;
  }
  fAbout->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  ShowForm(fAbout);
}

void FreeAbout() {
  // Deleting a null pointer does nothing, so this also works when no dialog was opened.
  delete fAbout;
  AboutParticles().Clear();
}
