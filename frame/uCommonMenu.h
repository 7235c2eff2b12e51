// The entries every program of the framework gets in its File, Options and Help menus, and
// their handlers.
#pragma once

#include <functional>
#include <string>

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// What the entries open. Each starts as the program's own dialog or action; tests replace them.
struct TCommonMenuActions {
  std::function<void()> GlobalOptions;
  std::function<void()> Sounds;
  std::function<void()> Messages;
  std::function<void()> Parameters;
  std::function<void(QWidget* Owner)> About;
  // Runs the interactive update check; Done must be called on the main thread when it ends.
  std::function<void(std::function<void()> Done)> CheckForUpdate;
  std::function<void(const std::string& FileName)> Open;
  // Starts the program again, to run once this one has ended; false when it cannot (reported).
  std::function<bool()> Restart;
  std::function<void()> CancelRestart;
};
TCommonMenuActions& CommonMenuActions();
// The program's own actions again.
void ResetCommonMenuActions();

// The web folder of the program's releases, as built (LETTRINO_WEB); empty when it has none: no
// homepage entry, and no update check.
extern std::string WebFolder;
std::string WebAddress();

class TCommonMenu : public QObject {
 public:
  // Appends the common entries to the top-level items "File1", "Options1" and "Help1" of Menu.
  void Add(QMenuBar* Menu);

  QPointer<QAction> FCheckForUpdateItem;
  QPointer<QMenu> FLoggingLevelItem;

  void Restart1Click();
  void Exit1Click();
  void GlobalOptions1Click();
  void Sounds1Click();
  void ViewIniFile1Click();
  void ViewLogFile1Click();
  void ViewAllLogFiles1Click();
  void LoggingLevelClick(QAction* Item);
  // The log's present level checked.
  void ShowLoggingLevel();
  void WebHomepage1Click();
  void LocalHomepage1Click();
  void Messages1Click();
  void Parameters1Click();
  void CheckForUpdate1Click();
  void AboutClick();

 private:
  QPointer<QWidget> FForm;
};

// The one instance.
TCommonMenu& CommonMenu();
void AddCommonMenu(QMenuBar* Menu);
