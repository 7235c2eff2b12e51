/*
 * Appends the shared entries to a program's File, Options and Help menus and carries out their
 * clicks. Add finds the top-level items by object name, creates the actions and connects each to a
 * TCommonMenu handler. Most handlers do little themselves: they look up a replaceable function in
 * the table of CommonMenuActions() at the moment of the click. The table and the menu object are
 * created on first use and shared by the whole program. Add also remembers the window, the level
 * menu and the update item, which the handlers need later, so it has to run before them.
 */
#include "frame/uCommonMenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "common/uMsg.h"
#include "common/uTypes.h"
#include "dialogs/fSounds.h"
#include "dialogs/uAbout.h"
#include "dialogs/uMsgDlg.h"
#include "frame/uCommon.h"
#include "frame/uMenus.h"
#include "frame/uParams.h"
#include "frame/uWebUpdate.h"
#include "platform/pKeys.h"
#include "platform/pVersionInfo.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "storage/uLog.h"

// WebAddress() reads this variable afresh on each call. A later change reaches the next click, but
// entries that Add has already left out or disabled stay as they were.
std::string WebFolder = ProjectInfo(piWeb);
std::string WebAddress() { return WebFolder; }

// Builds a fresh table on every call, which lets ResetCommonMenuActions undo any replacement by
// plain assignment.
static TCommonMenuActions ProgramActions() {
  TCommonMenuActions actions;
  actions.GlobalOptions = [] { ShowGlobalOptions(); };
  actions.Sounds = [] { ShowSoundsDialog(); };
  actions.Messages = [] { ShowMessages(); };
  actions.Parameters = [] { ShowParameters(); };
  // Not modal: it stays on top while the program goes on.
  actions.About = [](QWidget* Owner) { ShowAbout(Owner, false); };
  actions.CheckForUpdate = [](std::function<void()> Done) { StartUpdateCheck(true, std::move(Done)); };
  actions.Open = [](const std::string& FileName) { ShellOpen(FileName); };
  actions.Restart = [] { return RestartProgram(); };
  actions.CancelRestart = [] { CancelRestart(); };
  return actions;
}

// The reference is to the live table: assigning to one of its members changes what all later
// clicks do, because the handlers keep no copy.
TCommonMenuActions& CommonMenuActions() {
  static TCommonMenuActions actions = ProgramActions();
  return actions;
}
void ResetCommonMenuActions() { CommonMenuActions() = ProgramActions(); }

TCommonMenu& CommonMenu() {
  // Nothing deletes the object, so no QObject destructor runs during static destruction, when the
  // application object may already be gone.
  static TCommonMenu* menu = new TCommonMenu();
  return *menu;
}

void AddCommonMenu(QMenuBar* Menu) { CommonMenu().Add(Menu); }

// Only items that have a pop-up count, and the first match wins. A null result makes Add skip that
// whole group of entries.
static QMenu* TopItem(QMenuBar* Menu, const char* Name) {
  for (QAction* item : Menu->actions())
    if (item->menu() != nullptr && MenuItemName(item) == Name) return item->menu();
  return nullptr;
}

static std::string LocalHomepage() { return ExeDir + "ReadMe/index.html"; }

// Each call appends again, so a bar should be passed once. A null bar changes nothing, not even
// the remembered window.
void TCommonMenu::Add(QMenuBar* Menu) {
  if (Menu == nullptr) return;
  // The bar must already sit in its form: window() of a widget without a parent is the widget
  // itself, and Exit would then close just the bar.
  FForm = Menu->window();
  const auto add = [this](QMenu* Parent, const char* Name, const char* Caption, void (TCommonMenu::*Handler)(),
                          std::uint16_t ShortCut = 0) {
    QAction* item = Parent->addAction(QString::fromUtf8(Caption));
    // The name is more than a label: MenuItemName hands it to the picture search and to the tool
    // buttons, so renaming an entry changes its picture.
    item->setObjectName(Name);
    if (ShortCut != 0) SetMenuItemShortCut(item, ShortCut);
    connect(item, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
    return item;
  };
  // A menu that is still empty gets no line, so the common entries never begin below a lone
  // separator.
  const auto separate = [](QMenu* Parent) {
    if (!Parent->actions().isEmpty()) Parent->addSeparator();
  };

  if (QMenu* file = TopItem(Menu, "File1")) {
    separate(file);
    add(file, "Restart1", "Restart", &TCommonMenu::Restart1Click);
    // Three key codes after F1 is F4, so the entry shows Alt+F4.
    add(file, "Exit1", "Exit", &TCommonMenu::Exit1Click, std::uint16_t(scAlt | (vk::F1 + 3)));
  }
  if (QMenu* options = TopItem(Menu, "Options1")) {
    separate(options);
    add(options, "GlobalOptions1", "Global Options...", &TCommonMenu::GlobalOptions1Click);
    add(options, "Sounds1", "Sounds...", &TCommonMenu::Sounds1Click);
    add(options, "ViewIniFile1", "View Options Files", &TCommonMenu::ViewIniFile1Click);
    QMenu* log = options->addMenu("Log");
    log->setObjectName("Log1");
    log->menuAction()->setObjectName("Log1");
    add(log, "ViewLogFile1", "View Log File", &TCommonMenu::ViewLogFile1Click);
    add(log, "ViewAllLogFiles1", "View All Log Files", &TCommonMenu::ViewAllLogFiles1Click);
    FLoggingLevelItem = log->addMenu("Logging Level");
    FLoggingLevelItem->setObjectName("LoggingLevel1");
    FLoggingLevelItem->menuAction()->setObjectName("LoggingLevel1");
    // The exclusive group makes the levels a radio set: checking one clears the one before.
    // MenuItemLook also reads it to draw circles instead of ticks.
    auto* group = new QActionGroup(FLoggingLevelItem);
    group->setExclusive(true);
    const TLog* mainLog = MainLogFile();
    for (int level = 0; level < MessageLevelCount; ++level) {
      const std::string& caption = MessageLevelNames[level];
      std::string name;
      // The object name is the caption without its spaces plus "21"; a caption "A b" would become
      // "Ab21".
      for (char c : caption)
        if (c != ' ') name += c;
      QAction* item = FLoggingLevelItem->addAction(QString::fromStdString(caption));
      item->setObjectName(QString::fromStdString(name + "21"));
      // The index is the link between item and level: ShowLoggingLevel compares it with the log's
      // level and LoggingLevelClick casts it back.
      item->setProperty("Tag", level);
      item->setCheckable(true);
      item->setActionGroup(group);
      item->setChecked(mainLog != nullptr && int(mainLog->LoggingLevel) == level);
      connect(item, &QAction::triggered, this, [this, item] { LoggingLevelClick(item); });
    }
    // The level also changes without the menu (a later start's "-Log=…"): the marks follow it
    // whenever the menu opens.
    connect(FLoggingLevelItem, &QMenu::aboutToShow, this, [this] { ShowLoggingLevel(); });
  }
  if (QMenu* help = TopItem(Menu, "Help1")) {
    separate(help);
    if (!WebAddress().empty()) add(help, "WebHomepage1", "Web Homepage", &TCommonMenu::WebHomepage1Click);
    if (FileExists(LocalHomepage()))
      add(help, "LocalHomepage1", "Local Homepage", &TCommonMenu::LocalHomepage1Click);
    add(help, "Messages1", "View Messages...", &TCommonMenu::Messages1Click);
    add(help, "Parameters1", "View Parameters...", &TCommonMenu::Parameters1Click);
    help->addSeparator();
    FCheckForUpdateItem = add(help, "CheckForUpdate1", "Check For Update...", &TCommonMenu::CheckForUpdate1Click);
    // Without a web folder there is nothing to ask.
    FCheckForUpdateItem->setEnabled(!WebAddress().empty());
    add(help, "About", "About...", &TCommonMenu::AboutClick);
  }
}

void TCommonMenu::Restart1Click() {
  // The new start begins now and waits for this one to end; one that cannot start has been
  // reported, and the program goes on.
  if (!CommonMenuActions().Restart || !CommonMenuActions().Restart()) return;
  Exit1Click();
  // The window did not close: the program is not ending, so nothing may start after it.
  if (FForm != nullptr && FForm->isVisible() && CommonMenuActions().CancelRestart) CommonMenuActions().CancelRestart();
}

// close() can be refused by the window, which is why Restart1Click looks at its visibility
// afterwards.
void TCommonMenu::Exit1Click() {
  if (FForm != nullptr) FForm->close();
}

void TCommonMenu::GlobalOptions1Click() {
  // Calling an empty std::function throws, so an action left out of the table makes its entry do
  // nothing. Open is called directly and has to be filled.
  if (CommonMenuActions().GlobalOptions) CommonMenuActions().GlobalOptions();
}
void TCommonMenu::Sounds1Click() {
  if (CommonMenuActions().Sounds) CommonMenuActions().Sounds();
}

void TCommonMenu::ViewIniFile1Click() {
  // Shown as they are now, not as the last periodic save left them (on a first run: not at all).
  if (MainIni != nullptr) MainIni->SaveTimerTick();
  if (LocalIni != nullptr) LocalIni->SaveTimerTick();
  CommonMenuActions().Open(MainIniFileName);
  CommonMenuActions().Open(LocalIniFileName);
}

void TCommonMenu::ViewLogFile1Click() {
  // The file the log has really opened comes first; the configured name serves when there is no
  // log or it has no open file.
  const TLog* log = MainLogFile();
  std::string name = log != nullptr ? log->OpenedFileName() : std::string();
  if (name.empty()) name = MainLogFileName;
  CommonMenuActions().Open(name);
}

void TCommonMenu::ViewAllLogFiles1Click() { CommonMenuActions().Open(ExtractFilePath(MainLogFileName)); }

// setChecked does not emit triggered, so moving the mark here does not come back through
// LoggingLevelClick.
void TCommonMenu::ShowLoggingLevel() {
  const TLog* log = MainLogFile();
  if (FLoggingLevelItem == nullptr || log == nullptr) return;
  for (QAction* item : FLoggingLevelItem->actions())
    if (item->property("Tag").toInt() == int(log->LoggingLevel)) item->setChecked(true);
}

void TCommonMenu::LoggingLevelClick(QAction* Item) {
  if (Item == nullptr) return;
  const int level = Item->property("Tag").toInt();
  if (TLog* log = MainLogFile(); log != nullptr && level >= 0 && level < MessageLevelCount)
    log->LoggingLevel = TMessageLevel(level);
  Item->setChecked(true);
}

void TCommonMenu::WebHomepage1Click() {
  if (!WebAddress().empty()) CommonMenuActions().Open(WebAddress());
}
void TCommonMenu::LocalHomepage1Click() { CommonMenuActions().Open(LocalHomepage()); }

void TCommonMenu::Messages1Click() {
  if (CommonMenuActions().Messages) CommonMenuActions().Messages();
}
void TCommonMenu::Parameters1Click() {
  if (CommonMenuActions().Parameters) CommonMenuActions().Parameters();
}

void TCommonMenu::CheckForUpdate1Click() {
  if (WebAddress().empty() || !CommonMenuActions().CheckForUpdate) return;
  if (FCheckForUpdateItem != nullptr && !FCheckForUpdateItem->isEnabled()) return;  // one check at a time
  // Stamped when the check starts, so one that fails counts as well.
  LastUpdate = LocalNow();
  // Disabled before the check starts: if Done is called at once, the entry still ends up enabled.
  if (FCheckForUpdateItem != nullptr) FCheckForUpdateItem->setEnabled(false);
  // The menu may be destroyed before the check ends; the QPointer then turns null and the callback
  // does nothing.
  QPointer<QAction> item = FCheckForUpdateItem;
  CommonMenuActions().CheckForUpdate([item] {
    if (item != nullptr) item->setEnabled(true);
  });
}

void TCommonMenu::AboutClick() {
  if (CommonMenuActions().About) CommonMenuActions().About(FForm);
}
