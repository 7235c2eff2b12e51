#include "frame/uCommon.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <malloc.h>

#include <memory>

#include "common/uLogger.h"
#include "common/uMsg.h"
#include "common/uTranslate.h"
#include "controls/uControlsTranslation.h"
#include "controls/uDButton.h"
#include "controls/uDForm.h"
#include "controls/uDLabel.h"
#include "dialogs/fFind.h"
#include "dialogs/uAbout.h"
#include "dialogs/uGetInt.h"
#include "dialogs/uModal.h"
#include "dialogs/uMsgDlg.h"
#include "dialogs/ufOptions.h"
#include "frame/uCommonMenu.h"
#include "frame/uDesktop.h"
#include "frame/uMenus.h"
#include "frame/uMultiIns.h"
#include "frame/uParams.h"
#include "frame/uSplash.h"
#include "frame/uWebUpdate.h"
#include "lang/uDictionary.h"
#include "lang/uTranslateForm.h"
#include "platform/pQuitSignals.h"
#include "platform/pVersionInfo.h"
#include "sound/uSoundOptions.h"
#include "sound/uSounds.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "storage/uLog.h"
#include "storage/uRWFile.h"

bool RestartRequested = false;

// --- The global options ------------------------------------------------------------------

static constexpr std::string_view GlobalOptionNames[] = {
    "goLanguage",
    "goStartMenuIcon",
    "goDesktopIcon",
    "goQuickLaunchIcon",
    "goRunAfterStartUp",
    "goShowSplashScreenWhenApplicationStarts",
    "goWindowBackgroundTexture",
    "goWindowBackgroundColor",
    "goAutomaticallyCheckForUpdate",
    "goCheckForUpdateDaysPeriod",
};
const TEnumInfo GlobalOptionInfo = {"TGlobalOption", GlobalOptionNames};

std::array<TOption, GlobalOptionCount> GlobalOptions;
std::array<TParam, GlobalOptionCount> GlobalParams;
TDateTime LastUpdate = 0;

void InitGlobalOptions() {
  GlobalOptions = {
      // The languages are known once the dictionary exists.
      ComboOption(-2, -2, -1, "Default\tEnglish"),
      CheckOption(true),
      CheckOption(true),
      CheckOption(true),
      CheckOption(false),
      CheckOption(true),
      CheckOption(true),
      ColorOption(clBtnFace),
      CheckOption(true),
      SpinOption(14, 0, 365),
  };
  InitOptionNames(GlobalOptionInfo, GlobalOptions);
  SetDefaults(GlobalOptions, GlobalParams);
}

// Module start: the table exists before anything reads it.
static const bool GlobalOptionsReady = (InitGlobalOptions(), true);

bool GlobalOptionSet(TGlobalOption Option) { return GlobalParams[Option].Num != 0; }

// The forms follow the two window options.
static void UseWindowOptions() {
  WindowBackgroundTexture = GlobalOptionSet(goWindowBackgroundTexture);
  WindowBackgroundColor = TColor(GlobalParams[goWindowBackgroundColor].Num);
}

void RWCommon(bool Save) {
  if (MainIni == nullptr) return;
  // Keys of the older layout give the defaults, and are gone after the next save.
  if (Save) {
    MainIni->DeleteValue("Options", "ViewSplashScreen");
    MainIni->DeleteValue("Options", "AutomaticallyCheckForUpdate");
  } else {
    if (MainIni->ValueExists("Options", "ViewSplashScreen"))
      GlobalOptions[goShowSplashScreenWhenApplicationStarts].Default = MainIni->ReadNum("Options", "ViewSplashScreen", 1);
    if (MainIni->ValueExists("Options", "AutomaticallyCheckForUpdate"))
      GlobalOptions[goAutomaticallyCheckForUpdate].Default =
          MainIni->ReadNum("Options", "AutomaticallyCheckForUpdate", 1);
  }
  RWStatistics(*MainIni, Save);
  RWOptionTable(GlobalOptions, GlobalParams, *MainIni, "Global Options", Save);
  MainIni->RWDateTime("Options", "LastUpdate", LastUpdate, Save);
  if (!Save) UseWindowOptions();
}

static const TRWOptions CommonRW = RWFunction<&RWCommon>();

static void ForEachForm(const std::function<void(TDForm&)>& Action) {
  for (QWidget* widget : QApplication::allWidgets())
    if (auto* form = qobject_cast<TDForm*>(widget)) Action(*form);
}

void RefreshForms() {
  UseWindowOptions();
  ForEachForm([](TDForm& Form) { Form.InvalidateBackBitmap(); });
}

void ApplyBackgroundColor() {
  UseWindowOptions();
  ForEachForm([](TDForm& Form) {
    Form.Color = WindowBackgroundColor;
    Form.InvalidateBackBitmap();
  });
}

void GlobalOptionChanged(int Option) {
  if (Option < 0 || Option >= GlobalOptionCount) return;
  const bool set = GlobalParams[Option].Num != 0;
  switch (TGlobalOption(Option)) {
    case goStartMenuIcon: UpdateShortcut(skStartMenu, set ? saCreate : saDelete); break;
    case goDesktopIcon: UpdateShortcut(skDesktop, set ? saCreate : saDelete); break;
    case goQuickLaunchIcon: UpdateShortcut(skQuickLaunch, set ? saCreate : saDelete); break;
    case goRunAfterStartUp: RunAfterStartup(set ? 1 : 2, ""); break;
    case goShowSplashScreenWhenApplicationStarts:
      if (!set) SplashMainFormReady(true);
      break;
    case goWindowBackgroundTexture: RefreshForms(); break;
    case goWindowBackgroundColor: ApplyBackgroundColor(); break;
    default: break;
  }
}

bool ShowGlobalOptions() {
  TfOptions dialog;
  dialog.SetCaption(Translate("Global Options"));
  dialog.SetOptions(GlobalOptions, GlobalParams, GlobalOptionChanged, {});
  dialog.CreateOptionControls();
  // Where the desktop keeps no favourites we could change, the option says why instead.
  std::string reason;
  if (!QuickLaunchAvailable(&reason)) {
    const TfOptions::TOptionRow& row = dialog.Row(goQuickLaunchIcon);
    QWidget* const parts[] = {row.Label, row.Control, row.ButtonDefault};
    for (QWidget* w : parts) {
      if (w == nullptr) continue;
      w->setEnabled(false);
      w->setToolTip(QString::fromStdString(Translate(reason)));
    }
  }
  return dialog.ShowModal() == mrOk;
}

// --- Start-up and shut-down ----------------------------------------------------------------

static QWidget* MainForm = nullptr;
static bool Exiting = false;
// The first run's steps (the menu entry, the global options) are still to do.
static bool FirstRun = false;
static constexpr char FirstRunKey[] = "FirstRunPending";

QWidget* CommonMainForm() { return MainForm; }
bool ExitRequested() { return Exiting; }

// A later start's arguments: the window comes to the front unless it is minimised, then the
// arguments run as if the program had been started with them.
static void InstanceCommandLine(const std::string& Line) {
  if (MainForm != nullptr && !(MainForm->windowState() & Qt::WindowMinimized)) {
    MainForm->show();
    MainForm->raise();
    MainForm->activateWindow();
  }
  ExecuteCommandLine(Line);
}

// The level of "Log" applies from the start, so the start-up's own traces follow it; the
// whole line (with its report of unknown arguments) runs once the main form exists.
static void ApplyLogArgument(const std::string& Line) {
  const TLogParameter& log = LogParameter();
  const std::vector<TParameter> table = {
      {log.Name, "", [&log](const std::string& Value, int) { log.Handler(Value); }},
      {"", "", nullptr}};  // the empty name takes every other argument, silently
  for (const std::string& argument : SplitArguments(Line)) ExecuteParameter(table, argument);
}

bool HandOverBeforeStart(int Argc, char** Argv) {
  return HandOverEarly(std::vector<std::string>(Argv, Argv + Argc), {"Help", "Minimized", "Exit", LogParameter().Name});
}

bool SplashScreenExpected(const std::string& FileName) {
  const std::string& key = GlobalOptions[goShowSplashScreenWhenApplicationStarts].Name;
  std::optional<std::int64_t> value = TDIniFile::PeekNum(FileName, "Global Options", key);
  // Only a file without the option is read again, for the older layout's key.
  if (!value) value = TDIniFile::PeekNum(FileName, "Options", "ViewSplashScreen");
  return (value.value_or(1) & 1) != 0;
}

bool CommonInit(bool Light) {
  if (!CheckSingleInstance()) return false;
  InitializeLog();
  // Found while the folders were resolved, before anything could show it.
  ReportPathProblems();
  if (const std::string problem = InstanceProblem(); !problem.empty())
    Warning("The program runs without its guard against a second start: %1", {problem});
  {
    const TLogParameter& log = LogParameter();
    RegisterParameter(log.Name, log.Description, [&log](const std::string& Value, int) { log.Handler(Value); });
  }
  ApplyLogArgument(ProcessCommandLine);

  QApplication::setApplicationName(VersionInfo::ProductName);
  QGuiApplication::setDesktopFileName(QString::fromStdString(InternalName()));
  CreateIniFiles();
  UseSoundOptionsFile(MainIni);
  if (Light) return true;

  // A first run is one until its steps are done: a start that ends before (an "Exit" on its
  // command line, a session ending) leaves the mark, saved at once, for the next start.
  FirstRun = !AppDataDirExisted || MainIni->ReadNum("Options", FirstRunKey, 0) != 0;
  if (FirstRun) {
    MainIni->WriteNum("Options", FirstRunKey, 1);
    MainIni->Save();
  }

  // The dictionary knows its languages before the stored choice is read; every form from here
  // on is translated.
  CreateDictionary();
  TOption& language = GlobalOptions[goLanguage];
  language.Min = -2;
  language.Max = Dictionary->LanguageCount() - 1;
  language.DefaultStr = Dictionary->LanguageNames();
  language.Default = -2;
  MainIni->RegisterRW(CommonRW);
  AboutRunStatistics = [] {
    const auto now = std::int64_t(RunMilliseconds());
    return TRunStatistics{RunCount, now, std::int64_t(StartRunTime) + now};
  };
  Dictionary->SetLanguage(GlobalParams[goLanguage].Num);
  InstallFormTranslation();
  // Every grid finds with Ctrl+F from the start, and a dialog's pop-up menu looks like ours.
  UseFindDialog();
  PrepareMenuHook = [](QMenu& Menu) { PrepareMenu(&Menu); };

  if (GlobalOptionSet(goShowSplashScreenWhenApplicationStarts)) ShowSplashScreen(true);
  // The quiet check runs beside the start; what it has to say waits for the event loop, which
  // runs once the main form shows.
  if (GlobalOptionSet(goAutomaticallyCheckForUpdate) && !WebAddress().empty() &&
      LocalNow() - LastUpdate >= GlobalParams[goCheckForUpdateDaysPeriod].Num) {
    LastUpdate = LocalNow();
    StartUpdateCheck(false, nullptr);
  }
  return true;
}

// The desktop's state of the four entries, read on a thread of its own: on GNOME that takes
// two runs of gsettings, which wait for the session bus (up to five seconds each).
struct TDesktopState {
  TDesktopPlaces Places;
  bool QuickLaunch = false;
};
static QThread* DesktopReader = nullptr;
// Receives the reader's result on the main thread; deleted (with any result still on its way)
// when the program ends first.
static QObject* DesktopReceiver = nullptr;

static void ReadDesktopState(std::function<void(const TDesktopState&)> Done) {
  auto state = std::make_shared<TDesktopState>();
  QThread* reader = QThread::create([state] {
    state->Places = DesktopPlaces();
    state->QuickLaunch = InFavourites(state->Places);
  });
  if (DesktopReceiver == nullptr) DesktopReceiver = new QObject;
  QObject::connect(reader, &QThread::finished, DesktopReceiver, [reader, state, Done = std::move(Done)] {
    reader->wait();
    delete reader;
    if (DesktopReader == reader) DesktopReader = nullptr;
    Done(*state);
  });
  DesktopReader = reader;
  reader->start();
}

// Waits for a reader that still runs; its result is dropped.
static void StopDesktopReader() {
  delete DesktopReceiver;
  DesktopReceiver = nullptr;
  if (DesktopReader != nullptr) {
    DesktopReader->wait();
    delete DesktopReader;
    DesktopReader = nullptr;
  }
}

// The end of a program that quits: a question it shows is cancelled, not answered.
static bool Quitting() { return ApplicationQuitting() || TerminationRequested() || Exiting; }

// With the desktop's state known: the values of the four options from it, and a first run's
// menu entry and options.
static void AfterDesktopState(const TDesktopState& State) {
  Places = State.Places;
  if (FirstRun) UpdateShortcut(skStartMenu, saCreate);
  // The desktop's own state, not the file's: an entry deleted by hand shows unchecked.
  const auto fromSystem = [](TGlobalOption Option, bool Exists) { GlobalParams[Option].Num = Exists ? -1 : 0; };
  fromSystem(goStartMenuIcon, UpdateShortcut(skStartMenu, saTest));
  fromSystem(goDesktopIcon, UpdateShortcut(skDesktop, saTest));
  fromSystem(goQuickLaunchIcon, State.QuickLaunch);
  fromSystem(goRunAfterStartUp, RunAfterStartup(0, ""));
  if (!FirstRun || MainIni == nullptr) return;
  ShowGlobalOptions();
  // Asked and answered: done. A program that ended under the question asks again next time.
  if (Quitting()) return;
  FirstRun = false;
  MainIni->DeleteValue("Options", FirstRunKey);
  MainIni->Save();
}

// The steps of the start that the board's first picture does not need: the window icon, the
// desktop's state of the four entries (read beside the event loop), the first run's menu entry
// and options.
static void AfterFirstPaint() {
  if (auto* form = qobject_cast<TDForm*>(MainForm); form != nullptr && form->IconPending()) form->LoadIcon();
  ReadDesktopState(AfterDesktopState);
  SplashMainFormReady(false);
  // The start's temporaries (files read, the board's first picture, fonts measured) leave free
  // pages inside the heap; given back now, they are not held for the whole run.
  malloc_trim(0);
}

// Runs AfterFirstPaint from the event loop once the form has painted, or after a second when it
// is not painted (minimised, hidden).
class FirstPaintWatch : public QObject {
 public:
  static void Start(QWidget* Form) { new FirstPaintWatch(Form); }

 private:
  explicit FirstPaintWatch(QWidget* Form) : QObject(Form), FForm(Form) {
    // A form covered by its controls gets no paint of its own: any widget of its window counts.
    qApp->installEventFilter(this);
    QTimer::singleShot(1000, this, [this] { Run(false); });
  }
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // Queued behind the paint, so the picture is on its way to the screen first.
    if (Event->type() == QEvent::Paint && Watched->isWidgetType() &&
        static_cast<QWidget*>(Watched)->window() == FForm)
      QTimer::singleShot(0, this, [this] { Run(true); });
    return false;
  }
  void Run(bool Painted) {
    if (FDone) return;
    FDone = true;
    MainLogAdd(Painted ? "Main form painted" : "Main form not painted within a second", mlDebug);
    qApp->removeEventFilter(this);
    deleteLater();
    AfterFirstPaint();
  }
  QWidget* FForm;
  bool FDone = false;
};

void CommonAfterMainForm(QWidget* Form) {
  MainForm = Form;
  MsgDlgMainForm = Form;
  RegisterParameter("Help", "Displays this help dialog", [](const std::string&, int) { ShowParameters(); });
  RegisterParameter("Minimized", "Minimizes application", [](const std::string&, int) {
    if (MainForm == nullptr) return;
    if (MainForm->isVisible()) MainForm->showMinimized();
    else MainForm->setWindowState(MainForm->windowState() | Qt::WindowMinimized);
  });
  RegisterParameter("Exit", "Exits program", [](const std::string&, int) {
    Exiting = true;
    // Ends the event loops after the present event, whatever shows (the splash, a dialog);
    // before the main loop runs the flag keeps it from starting.
    QTimer::singleShot(0, qApp, &EndEventLoops);
  });
  ExecuteCommandLine(ProcessCommandLine);
  // Lines handed over while we started run now, after our own.
  SetInstanceHandler(InstanceCommandLine);

  if (MainForm == nullptr) {
    AfterFirstPaint();
    return;
  }
  if (auto* bar = MainForm->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    AddCommonMenu(bar);
    PrepareMenu(bar);
  }
  TranslateForm(*MainForm);
  if (!MainForm->isVisible()) MainForm->show();
  // The keyboard is the board's, also while the splash is still up.
  if (!(MainForm->windowState() & Qt::WindowMinimized)) MainForm->activateWindow();
  SplashKeyTarget = MainForm;
  // Without a window manager nothing keeps the splash above a window mapped after it.
  if (fSplash) fSplash->raise();
  // What the board's first picture does not need waits until it is on the screen.
  FirstPaintWatch::Start(MainForm);
}

void CommonDone() {
  SetInstanceHandler(nullptr);
  StopDesktopReader();
  if (MainIni != nullptr) MainIni->UnregisterRW(CommonRW);
  SoundsDone();
  UseSoundOptionsFile(nullptr);
  FreeValueDialogs();
  FreeAbout();
  SplashKeyTarget = nullptr;
  if (fSplash) delete fSplash.data();
  delete MainForm;
  MainForm = nullptr;
  FreeDictionary();
  FreeIniFiles();
  DoneLog();
}

void CommonFinalize() {
  // A relaunched start waits for this process to end; the guard is free by then.
  DoneSingleInstance();
  ClearParameters();
  RestartRequested = false;
}

bool RestartProgram() {
  const std::vector<std::string> args(ProcessArguments.empty() ? ProcessArguments.begin() : ProcessArguments.begin() + 1,
                                      ProcessArguments.end());
  // Started now, so that a failure is reported while the program still runs and can go on.
  if (!Relaunch(ModuleFileName, args)) return false;
  RestartRequested = true;
  return true;
}

void CancelRestart() {
  CancelRelaunch();
  RestartRequested = false;
}
