// Program entry: the modules' start-up (folders, the buttons' sounds and colours, the dialogs),
// the application (the font configuration read beside its start unless the splash comes first),
// the frame's start-up, the main form, the frame's after-main-form steps, the event loop, the
// frame's shut-down, then the modules' end in reverse.
#include <QApplication>
#include <malloc.h>

#include "controls/uDButton.h"
#include "controls/uDTimer.h"
#include "dialogs/uGetInt.h"
#include "dialogs/uMsgDlg.h"
#include "frame/uCommon.h"
#include "frame/uMenus.h"
#include "frame/uMultiIns.h"
#include "frame/uParams.h"
#include "game/uMain.h"
#include "platform/pFontConfig.h"
#include "platform/pQuitSignals.h"
#include "storage/uFiles.h"
#include "storage/uWatch.h"

int main(int argc, char** argv) {
  // A session that ends while we start still gets a clean end.
  CatchTerminationSignals();
  // Pictures and boards are blocks of a megabyte and more, decoded through temporaries of the
  // same size: a fixed threshold keeps every such block in its own mapping, so a freed one goes
  // back to the system instead of leaving a hole in the heap.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  // One heap for all threads: a short-lived worker leaves no heap of its own behind.
  mallopt(M_ARENA_MAX, 1);
  // A start made by "Restart" waits until the program that made it has ended.
  AwaitRelauncher();
  // Module start-up: folders and file names.
  InitPaths();
  InitPerformanceCounter();
  // A second start hands its arguments over before anything of the GUI is loaded.
  if (HandOverBeforeStart(argc, argv)) return 1;
  // Read beside the toolkit's start, the font configuration slows that start a little and
  // saves more, unless the splash comes first: its first frame needs no fonts, so they are
  // read after it.
  if (!SplashScreenExpected(MainIniFileName)) StartFontConfigLoad();

  // Our menus are drawn by us: a desktop's global menu bar would take them away, and asking for
  // one costs a round trip to the session bus before the window shows.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  QApplication app(argc, argv);
  FinishFontConfigLoad();
  InstallApplicationStyle();
  // What the toolkit left of the arguments, byte for byte.
  SetProcessArguments(argc, argv);
  QuitOnTerminationSignals();
  // The button module: its two sounds come first, so the letter sounds start at index 2; its
  // frame colours come from the application's palette.
  InitButtons();
  // From here on every report and question reaches the message dialog.
  InstallMsgDlg();
  InstallValueDialogs();

  if (!CommonInit(false)) {
    CommonFinalize();
    return 1;
  }
  auto* fMain = new TfMain;
  CommonAfterMainForm(fMain);
  const int result = ExitRequested() ? 0 : RunMainLoop();
  CommonDone();

  DoneWatchedFiles();
  DoneMsgDlg();
  CommonFinalize();
  return result;
}
