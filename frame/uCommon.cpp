#include "frame/uCommon.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "common/uLogger.h"
#include "controls/uControlsTranslation.h"
#include "dialogs/uGetInt.h"
#include "dialogs/uMsgDlg.h"
#include "frame/uMultiIns.h"
#include "frame/uParams.h"
#include "lang/uDictionary.h"
#include "lang/uTranslateForm.h"
#include "platform/pVersionInfo.h"
#include "sound/uSoundOptions.h"
#include "sound/uSounds.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "storage/uLog.h"

bool RestartRequested = false;

static QWidget* MainForm = nullptr;
static bool Exiting = false;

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

bool CommonInit(bool Light) {
  if (!CheckSingleInstance()) return false;
  InitializeLog();
  if (const std::string problem = InstanceProblem(); !problem.empty()) MainLogAdd(problem, mlWarning);
  {
    const TLogParameter& log = LogParameter();
    RegisterParameter(log.Name, log.Description, [&log](const std::string& Value, int) { log.Handler(Value); });
  }
  ApplyLogArgument(ProcessCommandLine);

  QApplication::setApplicationName(VersionInfo::ProductName);
  CreateIniFiles();
  UseSoundOptionsFile(MainIni);
  if (Light) return true;

  // The dictionary knows its languages before the stored choice is read; every form from here
  // on is translated.
  CreateDictionary();
  Dictionary->SetLanguage(Dictionary->LanguageIndexOf(MainIni->ReadString("Global Options", "Language", "")));
  InstallFormTranslation();
  return true;
}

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
    // Ends the event loop after the present event; before the loop runs the flag keeps it from
    // starting.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  });
  ExecuteCommandLine(ProcessCommandLine);
  // Lines handed over while we started run now, after our own.
  SetInstanceHandler(InstanceCommandLine);

  if (MainForm != nullptr) {
    TranslateForm(*MainForm);
    if (!MainForm->isVisible()) MainForm->show();
  }
}

void CommonDone() {
  SetInstanceHandler(nullptr);
  SoundsDone();
  UseSoundOptionsFile(nullptr);
  FreeValueDialogs();
  delete MainForm;
  MainForm = nullptr;
  FreeDictionary();
  FreeIniFiles();
  DoneLog();
}

void CommonFinalize() {
  DoneSingleInstance();
  ClearParameters();
  if (RestartRequested) {
    RestartRequested = false;
    const std::vector<std::string> args(ProcessArguments.empty() ? ProcessArguments.begin() : ProcessArguments.begin() + 1,
                                        ProcessArguments.end());
    Relaunch(ModuleFileName, args);
  }
}
