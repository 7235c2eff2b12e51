// Program entry: the folders (module start-up), the application, the buttons' sounds and
// colours, the log and both options files, the main form, the event loop, then everything
// freed in reverse.
#include <QApplication>
#include <malloc.h>

#include "app/uCommandLine.h"
#include "controls/uControlsTranslation.h"
#include "controls/uDButton.h"
#include "controls/uDTimer.h"
#include "dialogs/uGetInt.h"
#include "dialogs/uMsgDlg.h"
#include "game/uMain.h"
#include "lang/uDictionary.h"
#include "platform/pQuitSignals.h"
#include "platform/pVersionInfo.h"
#include "sound/uSoundOptions.h"
#include "sound/uSounds.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "storage/uLog.h"
#include "storage/uWatch.h"

int main(int argc, char** argv) {
  // Pictures and boards are blocks of a megabyte and more, decoded through temporaries of the
  // same size: a fixed threshold keeps every such block in its own mapping, so a freed one goes
  // back to the system instead of leaving a hole in the heap.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  // Module start-up: folders and file names.
  InitPaths();
  InitPerformanceCounter();

  QApplication app(argc, argv);
  QApplication::setApplicationName(VersionInfo::ProductName);
  QuitOnTerminationSignals();
  // The button module: its two sounds come first, so the letter sounds start at index 2; its
  // frame colours come from the application's palette.
  InitButtons();
  // From here on every report and question reaches the message dialog.
  InstallMsgDlg();
  InstallValueDialogs();

  InitializeLog();
  // The arguments that Qt left (it takes its own, such as -platform), executed through the
  // parameters registered so far: the logging level.
  {
    const TLogParameter& log = LogParameter();
    const std::vector<TParameter> parameters = {
        {log.Name, log.Description, [&log](const std::string& Value, int) { log.Handler(Value); }}};
    std::vector<std::string> args;
    for (const QString& arg : QCoreApplication::arguments()) args.push_back(arg.toStdString());
    ExecuteCommandLine(parameters, JoinCommandLine(args));
  }
  CreateIniFiles();
  UseSoundOptionsFile(MainIni);
  // The dictionary knows its languages before the stored choice is read; every form from here
  // on is translated.
  CreateDictionary();
  Dictionary->SetLanguage(Dictionary->LanguageIndexOf(MainIni->ReadString("Global Options", "Language", "")));
  InstallFormTranslation();

  auto* fMain = new TfMain;
  MsgDlgMainForm = fMain;
  fMain->show();
  const int result = app.exec();

  SoundsDone();
  UseSoundOptionsFile(nullptr);
  FreeValueDialogs();
  delete fMain;
  FreeDictionary();
  FreeIniFiles();
  DoneWatchedFiles();
  DoneMsgDlg();
  DoneLog();
  return result;
}
