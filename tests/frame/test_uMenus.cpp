/*
 * Follows the menus from building to drawing and use. AddCommonMenu fills the top items a bar
 * already has, and its handlers go through the hooks of CommonMenuActions(), which a fixture
 * replaces with recorders. A second fixture draws single items into a bitmap with fixed system
 * colours and compares pixels, while other tests render real windows. The rest covers shortcut
 * texts, picture lookup, tool buttons, copied states, opening documents and the application's
 * style. Much of the state is global, such as ExeDir, GraphDir, WebFolder and RestartRequested, so
 * tests save it, change it and put it back.
 */
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QCloseEvent>
#include <QBackingStore>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleFactory>
#include <QProxyStyle>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <memory>

#include "controls/uDForm.h"
#include "frame/uCommon.h"
#include "frame/uCommonMenu.h"
#include "frame/uMenus.h"
#include "graphics/uPictureFiles.h"
#include "graphics/uText.h"
#include "platform/pKeys.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "storage/uLog.h"
#include "tests/frame/FrameApp.h"
#include "tests/support/fakes.h"

namespace fs = std::filesystem;

namespace {

// A folder of the test's own under the private home.
struct TempDir {
  fs::path path;
  // Clears the folder first, so files of an earlier process with the same id cannot be found by a
  // test.
  explicit TempDir(const std::string& Name) {
    path = fs::path(LETTRINO_BINARY_DIR) / "testhome" / (Name + "-" + std::to_string(getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  // As a destructor this also runs when an ASSERT leaves the test early.
  ~TempDir() { fs::remove_all(path); }
  // The final slash is needed because ExeDir and GraphDir take this value and file names are
  // appended to it directly.
  std::string str() const { return path.string() + "/"; }
};

// Every item below Menu as "Parent/Name" lines, separators as "-".
void Dump(const QList<QAction*>& Items, const std::string& Prefix, std::vector<std::string>& Lines) {
  // An item comes before the contents of its submenu, and its name is added to the prefix on the
  // way down, which gives lines like Options1/Log1/ViewLogFile1. The order of the lines is
  // therefore the order on the screen.
  for (QAction* item : Items) {
    Lines.push_back(Prefix + (item->isSeparator() ? std::string("-") : MenuItemName(item)));
    if (item->menu() != nullptr) Dump(item->menu()->actions(), Prefix + MenuItemName(item) + "/", Lines);
  }
}
std::vector<std::string> Dump(const QMenuBar& Bar) {
  std::vector<std::string> lines;
  Dump(Bar.actions(), "", lines);
  return lines;
}

QMenu* AddTop(QMenuBar& Bar, const char* Name, const char* Caption) {
  QMenu* menu = Bar.addMenu(Caption);
  // The name is given to the menu, not to the action that shows it in the bar; MenuItemName has to
  // find it from that action.
  menu->setObjectName(Name);
  return menu;
}

// The main form's own menu as the game declares it.
struct MainLikeForm {
  QMainWindow form;
  MainLikeForm() {
    AddTop(*form.menuBar(), "File1", "File");
    QMenu* options = AddTop(*form.menuBar(), "Options1", "Options");
    // This entry makes Options1 non-empty, so a separator is expected before the common entries
    // there, while File1 starts without one.
    options->addAction("Hide Main Menu")->setObjectName("HideMainMenu1");
    AddTop(*form.menuBar(), "Help1", "Help");
  }
};

// Searches through all levels, since findChildren descends into submenus. The name must match
// exactly; nullptr means that no such item exists, and most callers use the result unchecked.
QAction* Find(QMenuBar& Bar, const std::string& Name) {
  for (QAction* a : Bar.findChildren<QAction*>())
    if (MenuItemName(a) == Name && !a->isSeparator()) return a;
  return nullptr;
}

// Replaces the program's actions with recorders that append to calls_, so a test can trigger a
// menu item and compare the names and the order of what was called.
class CommonMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FrameApp();
    savedExeDir_ = ExeDir;
    InitPaths();
    ExeDir = dir_.str();
    savedWeb_ = WebFolder;
    // Without a web folder the web entries are absent or disabled; a test that needs them sets the
    // folder before it calls AddCommonMenu.
    WebFolder.clear();
    // Starts from the default hooks, so nothing that an earlier test installed remains among those
    // not replaced below.
    ResetCommonMenuActions();
    TCommonMenuActions& a = CommonMenuActions();
    a.GlobalOptions = [this] { calls_.push_back("GlobalOptions"); };
    a.Sounds = [this] { calls_.push_back("Sounds"); };
    a.Messages = [this] { calls_.push_back("Messages"); };
    a.Parameters = [this] { calls_.push_back("Parameters"); };
    a.About = [this](QWidget* Owner) { calls_.push_back(Owner != nullptr ? "About " + Owner->objectName().toStdString() : "About"); };
    a.CheckForUpdate = [this](std::function<void()> Done) {
      calls_.push_back("CheckForUpdate");
      // The callback is kept instead of called, which leaves the check running until the test
      // itself ends it.
      updateDone_ = std::move(Done);
    };
    a.Open = [this](const std::string& Name) { calls_.push_back("Open " + Name); };
    // The program's restart would start this test program again.
    a.Restart = [this] {
      calls_.push_back("Restart");
      RestartRequested = restarts_;
      return restarts_;
    };
    a.CancelRestart = [this] {
      calls_.push_back("CancelRestart");
      RestartRequested = false;
    };
  }
  void TearDown() override {
    ExeDir = savedExeDir_;
    WebFolder = savedWeb_;
    // The recorders capture this fixture, so they must be gone before it is destroyed.
    ResetCommonMenuActions();
    RestartRequested = false;
  }

  TempDir dir_{"menus"};
  std::string savedExeDir_, savedWeb_;
  std::vector<std::string> calls_;
  std::function<void()> updateDone_;
  // False plays a restart that could not start the program: the hook then returns false and leaves
  // RestartRequested false.
  bool restarts_ = true;
};

// The part of the expected menu that depends neither on the web folder nor on a local ReadMe. The
// names are compared in order, so a moved entry fails the test as much as a missing one.
const std::vector<std::string> FileAndOptions = {
    "File1",
    "File1/Restart1",
    "File1/Exit1",
    "Options1",
    "Options1/HideMainMenu1",
    "Options1/-",
    "Options1/GlobalOptions1",
    "Options1/Sounds1",
    "Options1/ViewIniFile1",
    "Options1/Log1",
    "Options1/Log1/ViewLogFile1",
    "Options1/Log1/ViewAllLogFiles1",
    "Options1/Log1/LoggingLevel1",
    "Options1/Log1/LoggingLevel1/Confirmation21",
    "Options1/Log1/LoggingLevel1/Debug21",
    "Options1/Log1/LoggingLevel1/Information21",
    "Options1/Log1/LoggingLevel1/Warning21",
    "Options1/Log1/LoggingLevel1/Error21",
    "Options1/Log1/LoggingLevel1/FatalError21",
    "Options1/Log1/LoggingLevel1/None21",
};

TEST_F(CommonMenuTest, MainFormGetsEveryEntryInOrder) {
  struct Case {
    bool web, readMe;
    std::vector<std::string> help;
  };
  const std::vector<Case> cases = {
      {false, false, {"Help1", "Help1/Messages1", "Help1/Parameters1", "Help1/-", "Help1/CheckForUpdate1", "Help1/About"}},
      {true, true,
       {"Help1", "Help1/WebHomepage1", "Help1/LocalHomepage1", "Help1/Messages1", "Help1/Parameters1", "Help1/-",
        "Help1/CheckForUpdate1", "Help1/About"}},
  };
  for (const Case& c : cases) {
    WebFolder = c.web ? "https://127.0.0.1/lettrino/" : "";
    // Removes the page of the case before, because the local homepage entry depends on whether
    // index.html exists when the menu is built.
    fs::remove_all(dir_.path / "ReadMe");
    if (c.readMe) {
      fs::create_directories(dir_.path / "ReadMe");
      std::ofstream(dir_.path / "ReadMe" / "index.html") << "<html></html>";
    }
    MainLikeForm main;
    AddCommonMenu(main.form.menuBar());
    std::vector<std::string> expected = FileAndOptions;
    expected.insert(expected.end(), c.help.begin(), c.help.end());
    EXPECT_EQ(Dump(*main.form.menuBar()), expected) << "web " << c.web << " readme " << c.readMe;

    // Captions, the one shortcut, and the check entry usable only with a web folder.
    EXPECT_EQ(MenuItemCaption(Find(*main.form.menuBar(), "ViewIniFile1")), "View Options Files");
    EXPECT_EQ(MenuItemCaption(Find(*main.form.menuBar(), "FatalError21")), "Fatal Error");
    // The shortcut is kept apart from Qt's own one, for display only: the loop below expects
    // QAction::shortcut() to be empty for every item, so Qt itself reacts to no key.
    EXPECT_EQ(ShortCutText(MenuItemShortCut(Find(*main.form.menuBar(), "Exit1"))), "Alt+F4");
    EXPECT_EQ(Find(*main.form.menuBar(), "CheckForUpdate1")->isEnabled(), c.web);
    // No entry takes a key from the child.
    for (QAction* a : main.form.menuBar()->findChildren<QAction*>()) EXPECT_TRUE(a->shortcut().isEmpty());
  }
}

TEST_F(CommonMenuTest, OnlyTheTopItemsThatExistGetEntries) {
  {
    // A bar with none of the known top items must come out unchanged; no missing top item is
    // created.
    QMainWindow form;
    AddTop(*form.menuBar(), "Edit1", "Edit")->addAction("Copy")->setObjectName("Copy1");
    AddCommonMenu(form.menuBar());
    EXPECT_EQ(Dump(*form.menuBar()), (std::vector<std::string>{"Edit1", "Edit1/Copy1"}));
  }
  {
    // A File1 that has items gets a separator first; no Help1, no help entries.
    QMainWindow form;
    AddTop(*form.menuBar(), "File1", "File")->addAction("Open")->setObjectName("Open1");
    AddCommonMenu(form.menuBar());
    EXPECT_EQ(Dump(*form.menuBar()),
              (std::vector<std::string>{"File1", "File1/Open1", "File1/-", "File1/Restart1", "File1/Exit1"}));
  }
}

TEST_F(CommonMenuTest, EveryHandlerReachesItsAction) {
  // The web folder and the local page must both be there before the menu is built, or the two
  // homepage items would not exist to be triggered.
  WebFolder = "https://127.0.0.1/lettrino/";
  fs::create_directories(dir_.path / "ReadMe");
  std::ofstream(dir_.path / "ReadMe" / "index.html") << "x";
  MainLikeForm main;
  // The About hook receives the form as its owner, and the recorder writes this name behind the
  // call.
  main.form.setObjectName("fMain");
  AddCommonMenu(main.form.menuBar());
  struct Case {
    const char* item;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"GlobalOptions1", {"GlobalOptions"}},
      {"Sounds1", {"Sounds"}},
      {"ViewIniFile1", {"Open " + MainIniFileName, "Open " + LocalIniFileName}},
      {"ViewAllLogFiles1", {"Open " + ExtractFilePath(MainLogFileName)}},
      {"WebHomepage1", {"Open https://127.0.0.1/lettrino/"}},
      {"LocalHomepage1", {"Open " + dir_.str() + "ReadMe/index.html"}},
      {"Messages1", {"Messages"}},
      {"Parameters1", {"Parameters"}},
      {"About", {"About fMain"}},
  };
  for (const Case& c : cases) {
    calls_.clear();
    QAction* item = Find(*main.form.menuBar(), c.item);
    ASSERT_NE(item, nullptr) << c.item;
    item->trigger();
    EXPECT_EQ(calls_, c.calls) << c.item;
  }
  calls_.clear();
  // The log may have been opened under another name than the configured one, or not at all in this
  // process, so either name is accepted.
  Find(*main.form.menuBar(), "ViewLogFile1")->trigger();
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_TRUE(calls_[0] == "Open " + MainLogFileName ||
              (MainLogFile() != nullptr && calls_[0] == "Open " + MainLogFile()->OpenedFileName()))
      << calls_[0];
}

TEST_F(CommonMenuTest, ExitClosesTheFormAndRestartAsksForAnotherStart) {
  for (const char* item : {"Exit1", "Restart1"}) {
    // Cleared for each item, so that a request left by one cannot be taken for the result of the
    // next.
    RestartRequested = false;
    MainLikeForm main;
    AddCommonMenu(main.form.menuBar());
    main.form.show();
    Find(*main.form.menuBar(), item)->trigger();
    EXPECT_FALSE(main.form.isVisible()) << item;
    EXPECT_EQ(RestartRequested, std::string(item) == "Restart1");
  }
}

// A restart that cannot start the program (reported by the restart itself) leaves the program
// running; one whose window refuses to close is called off again.
TEST_F(CommonMenuTest, AFailedRestartKeepsTheProgramRunning) {
  // The window must stay open when the hook returns false. Nothing was requested in that case, so
  // no CancelRestart is expected either.
  restarts_ = false;
  MainLikeForm main;
  AddCommonMenu(main.form.menuBar());
  main.form.show();
  Find(*main.form.menuBar(), "Restart1")->trigger();
  EXPECT_TRUE(main.form.isVisible());
  EXPECT_FALSE(RestartRequested);
  EXPECT_EQ(calls_, std::vector<std::string>{"Restart"});

  // Ignoring the close event keeps the window open. By then the restart has already been
  // requested, so the handler has to withdraw it, or the program would start again at its next
  // ordinary end.
  struct Stubborn : QMainWindow {
    void closeEvent(QCloseEvent* Event) override { Event->ignore(); }
  } stubborn;
  AddTop(*stubborn.menuBar(), "File1", "File");
  AddCommonMenu(stubborn.menuBar());
  stubborn.show();
  restarts_ = true;
  calls_.clear();
  Find(*stubborn.menuBar(), "Restart1")->trigger();
  EXPECT_TRUE(stubborn.isVisible());
  EXPECT_FALSE(RestartRequested);
  EXPECT_EQ(calls_, (std::vector<std::string>{"Restart", "CancelRestart"}));
}

// "View Options Files" shows the files as they are now: both are written first, also when
// they did not exist yet (a first run's first minute).
TEST_F(CommonMenuTest, ViewOptionsFilesSavesThemFirst) {
  TDIniFile* const savedMain = MainIni;
  TDIniFile* const savedLocal = LocalIni;
  const std::string main = dir_.str() + "main.ini", local = dir_.str() + "local.ini";
  MainIni = new TDIniFile(main);
  LocalIni = new TDIniFile(local);
  // Only the main file gets a value. The local one stays without any, and its file must be created
  // nevertheless.
  MainIni->WriteString("Options", "Key", "1");
  MainLikeForm form;
  AddCommonMenu(form.form.menuBar());
  // Records whether the file is there at the moment it is opened; this is what shows that saving
  // comes before opening.
  CommonMenuActions().Open = [this](const std::string& Name) {
    calls_.push_back("Open " + Name + (FileExists(Name) ? " (there)" : " (missing)"));
  };
  // The names are changed after the menu was built, which works because the handler reads them
  // when the item is clicked.
  const std::string savedMainName = MainIniFileName, savedLocalName = LocalIniFileName;
  MainIniFileName = main;
  LocalIniFileName = local;
  Find(*form.form.menuBar(), "ViewIniFile1")->trigger();
  EXPECT_EQ(calls_, (std::vector<std::string>{"Open " + main + " (there)", "Open " + local + " (there)"}));
  std::ifstream in(main);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("Key=1"), std::string::npos) << text;
  MainIniFileName = savedMainName;
  LocalIniFileName = savedLocalName;
  delete MainIni;
  delete LocalIni;
  // The test's own objects are deleted first, then the globals go back to the objects they pointed
  // to before.
  MainIni = savedMain;
  LocalIni = savedLocal;
}

TEST_F(CommonMenuTest, UpdateCheckItemIsDisabledWhileTheCheckRuns) {
  WebFolder = "https://127.0.0.1/lettrino/";
  MainLikeForm main;
  AddCommonMenu(main.form.menuBar());
  QAction* check = Find(*main.form.menuBar(), "CheckForUpdate1");
  // Set to zero so that the stamp made by the click can be seen; the end of the test clears it
  // again.
  LastUpdate = 0;
  check->trigger();
  EXPECT_EQ(calls_, std::vector<std::string>{"CheckForUpdate"});
  EXPECT_FALSE(check->isEnabled());
  EXPECT_GT(LastUpdate, 0);
  check->trigger();  // a second click while disabled starts nothing
  EXPECT_EQ(calls_.size(), 1u);
  ASSERT_TRUE(updateDone_);
  // Calling the stored callback plays the end of the check, which has to make the item usable
  // again.
  updateDone_();
  EXPECT_TRUE(check->isEnabled());
  LastUpdate = 0;
}

TEST_F(CommonMenuTest, LoggingLevelsAreOneRadioGroup) {
  MainLikeForm main;
  AddCommonMenu(main.form.menuBar());
  QAction* debug = Find(*main.form.menuBar(), "Debug21");
  QAction* error = Find(*main.form.menuBar(), "Error21");
  ASSERT_NE(debug, nullptr);
  // The level travels in the item's Tag property, so the order of the items and their captions do
  // not decide which level is set.
  EXPECT_EQ(debug->property("Tag").toInt(), int(mlDebug));
  EXPECT_EQ(error->property("Tag").toInt(), int(mlError));
  ASSERT_NE(debug->actionGroup(), nullptr);
  EXPECT_TRUE(debug->actionGroup()->isExclusive());
  debug->trigger();
  EXPECT_TRUE(debug->isChecked());
  error->trigger();
  EXPECT_TRUE(error->isChecked());
  EXPECT_FALSE(debug->isChecked());
  // A log file is not certain to exist in this process; without one only the check marks can be
  // tested.
  if (MainLogFile() != nullptr) {
    EXPECT_EQ(MainLogFile()->LoggingLevel, mlError);
  }
  const TMenuItemLook look = MenuItemLook(Find(*main.form.menuBar(), "LoggingLevel1")->menu(), error, false);
  EXPECT_TRUE(look.Radio);
  EXPECT_TRUE(look.Checked);
}

// The level changed without the menu (a later start's "-Log=Warning" handed over): the menu
// shows it when it opens.
TEST_F(CommonMenuTest, TheLoggingLevelMenuShowsTheLogsLevel) {
  const bool hadLog = MainLogFile() != nullptr;
  // Opens a log only if there is none, and the end of the test closes it only in that case.
  if (!hadLog) InitializeLog();
  ASSERT_NE(MainLogFile(), nullptr);
  const TMessageLevel saved = MainLogFile()->LoggingLevel;
  // Set before the menu is built, so the first check covers the mark given while building and the
  // later ones the mark given on opening.
  LogParameterHandler("Information");
  MainLikeForm main;
  AddCommonMenu(main.form.menuBar());
  QMenu* levels = Find(*main.form.menuBar(), "LoggingLevel1")->menu();
  EXPECT_TRUE(Find(*main.form.menuBar(), "Information21")->isChecked());
  LogParameterHandler("Warning");
  // Emitted by hand in place of opening the menu, since this signal is the moment at which the
  // marks are brought up to date.
  emit levels->aboutToShow();
  EXPECT_TRUE(Find(*main.form.menuBar(), "Warning21")->isChecked());
  EXPECT_FALSE(Find(*main.form.menuBar(), "Information21")->isChecked());
  // Restored while the log still exists, which after DoneLog below is no longer given.
  MainLogFile()->LoggingLevel = saved;
  if (!hadLog) {
    DoneLog();
    LogClosing = false;  // a log closed for good leaves the flag; later tests log to fakes
  }
}

// --- Shortcut texts and picture names --------------------------------------------------------

TEST(MenuShortCutText, Table) {
  // The low byte is the key and the sc bits are the modifiers, written in the order Shift, Ctrl,
  // Alt. Function keys count from 112, so 115 is F4 and 135 is F24; the number pad's digits count
  // from 96. Ctrl with the unknown code 7 shows 16384 + 7 = 16391. A modifier without a key leaves
  // its name and the plus sign.
  const struct {
    std::uint16_t shortCut;
    const char* text;
  } cases[] = {
      {0, ""},
      {'A', "A"},
      {'Z', "Z"},
      {'0', "0"},
      {96, "Num 0"},
      {105, "Num 9"},
      {106, "Num *"},
      {112, "F1"},
      {135, "F24"},
      {13, "Enter"},
      {27, "ESC"},
      {33, "PgUp"},
      {44, "Print Screen"},
      {186, ";"},
      {192, "~"},
      {220, "\\"},
      {222, "'"},
      {254, "OEM Clear"},
      {std::uint16_t(scAlt | 115), "Alt+F4"},
      {std::uint16_t(scCtrl | 'S'), "Ctrl+S"},
      {std::uint16_t(scShift | scCtrl | 'S'), "Shift+Ctrl+S"},
      {std::uint16_t(scShift | scCtrl | scAlt | 46), "Shift+Ctrl+Alt+Del"},
      {7, "SC: 7"},
      {255, "SC: 255"},
      // The unknown code's number is the whole value, modifiers included.
      {std::uint16_t(scCtrl | 7), "Ctrl+SC: 16391"},
      {std::uint16_t(scCtrl), "Ctrl+"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortCutText(c.shortCut), c.text) << c.shortCut;
}

// The base name loses its final digits and an underscore directly before them, so Item_12 gives
// Item while Item_ stays. The candidates are then cut before the last capital letter again and
// again until nothing would be left: XMLFile, XML, XM, X. A name without a later capital is tried
// once.
TEST(MenuImageNames, BaseNamesAndTheShorteningLookup) {
  const std::pair<const char*, const char*> bases[] = {
      {"ViewLogFile1", "ViewLogFile"}, {"Confirmation21", "Confirmation"}, {"Item_12", "Item"},
      {"About", "About"},              {"A_B", "A_B"},                     {"Item_", "Item_"},
      {"123", ""},                     {"", ""}};
  for (const auto& [name, base] : bases) EXPECT_EQ(MenuImageBaseName(name), base) << name;

  const std::pair<const char*, std::vector<std::string>> lookups[] = {
      {"ViewLogFile", {"ViewLogFile", "ViewLog", "View"}},
      {"About", {"About"}},
      {"about", {"about"}},
      {"XMLFile", {"XMLFile", "XML", "XM", "X"}},
      {"", {}},
  };
  for (const auto& [name, tried] : lookups) EXPECT_EQ(MenuImageCandidates(name), tried) << name;
}

void WriteSolidPng(const fs::path& Path, TColor Color, bool ManyColours) {
  TDBitmap b;
  b.SetSize(32, 32, Color);
  // Gives each of the 32 columns its own colour. Column i has red 7i and green 3i, at most 217 and
  // 93, so neither runs into the next byte and blue stays 0.
  if (ManyColours)
    for (int i = 0; i < 32; ++i) b.Bar(i, 0, i, 31, TColor(i * 7 + (i * 3 << 8)), ef16);
  ASSERT_TRUE(SaveToFile(b, Path.string()));
}

TEST(MenuImages, TheLongestNameFoundIsLoadedAtMenuSize) {
  FrameApp();
  FakeDialog dialog;
  TempDir dir("menu-images");
  fs::create_directories(dir.path / "Images");
  InitPaths();  // once, before the folder is pointed elsewhere
  const std::string savedGraph = GraphDir;
  GraphDir = dir.str();
  TDBitmap picture;
  // No picture under any of the candidate names: the result is false and the bitmap stays empty.
  EXPECT_FALSE(LoadMenuImage(picture, "ViewLogFile"));
  EXPECT_TRUE(picture.Empty());

  WriteSolidPng(dir.path / "Images" / "View.png", clBlue, true);
  // Only the third candidate, View, has a file, and its 32 by 32 pixels are brought to the menu's
  // size.
  ASSERT_TRUE(LoadMenuImage(picture, "ViewLogFile"));
  EXPECT_EQ(picture.Width(), MenuImageSize());
  EXPECT_EQ(picture.Height(), MenuImageSize());
  // Many colours: laid in as they are (the blue channel of the left column stays 0).
  EXPECT_EQ(picture.GetPixel(0, MenuImageSize() / 2) & 0xFF, 0u);

  // The longer name wins once it exists; a flat picture gets its shine (no longer one colour).
  WriteSolidPng(dir.path / "Images" / "ViewLog.png", clRed, false);
  ASSERT_TRUE(LoadMenuImage(picture, "ViewLogFile"));
  EXPECT_GT(picture.ColorCount(16), 1);
  // GetPixel has red in the third byte, whereas a TColor has it in the lowest.
  EXPECT_GT((picture.GetPixel(MenuImageSize() / 2, MenuImageSize() / 2) >> 16) & 0xFF, 100u);  // red

  // A picture file that does not decode ends the search without a picture.
  std::ofstream(dir.path / "Images" / "ViewLogFile.png") << "not a picture";
  // View.png and ViewLog.png are still there, so the failure shows that the search does not fall
  // back to a shorter name.
  EXPECT_FALSE(LoadMenuImage(picture, "ViewLogFile"));
  GraphDir = savedGraph;
}

// --- Drawing ---------------------------------------------------------------------------------

class MenuDrawing : public ::testing::Test {
 protected:
  // Written as TColor values with blue in the highest byte: 0x804020 is red 0x20, green 0x40, blue
  // 0x80. The values all differ, so a pixel tells which colour was used.
  static constexpr std::uint32_t Menu = 0xE0E0E0, Highlight = 0x804020, MenuText = 0x000000,
                                 HighlightText = 0xFFFFFF, Shadow = 0x808080, Light = 0xF8F8F8, Gray = 0xA0A0A0;
  void SetUp() override {
    FrameApp();
    // The low byte of a system colour constant is its index. Fixed values make the pixel
    // comparisons independent of the desktop's theme.
    OverrideSystemColor(clMenu & 0xFF, Menu);
    OverrideSystemColor(clHighlight & 0xFF, Highlight);
    OverrideSystemColor(clMenuText & 0xFF, MenuText);
    OverrideSystemColor(clHighlightText & 0xFF, HighlightText);
    OverrideSystemColor(clBtnShadow & 0xFF, Shadow);
    OverrideSystemColor(clBtnHighlight & 0xFF, Light);
    OverrideSystemColor(clGrayText & 0xFF, Gray);
    savedTexture_ = WindowBackgroundTexture;
    // The background must be one flat colour, since the tests count the pixels that equal Menu
    // exactly.
    WindowBackgroundTexture = false;
  }
  void TearDown() override {
    // Covers the same indices that SetUp overrode, with ~0u in place of a colour to end the
    // override.
    for (TColor c : {clMenu, clHighlight, clMenuText, clHighlightText, clBtnShadow, clBtnHighlight, clGrayText})
      OverrideSystemColor(int(c & 0xFF), ~0u);
    WindowBackgroundTexture = savedTexture_;
  }
  // The pixel of (X, Y) as a TColor value.
  std::uint32_t At(int X, int Y) const {
    const std::uint32_t p = buffer_.GetPixel(X, Y) & 0xFFFFFF;
    // Swaps red and blue: the pixel 0x204080 becomes 0x804020, which is Highlight.
    return ((p & 0xFF) << 16) | (p & 0xFF00) | (p >> 16);
  }
  // Counts over the full height, with both X1 and X2 included, and only exact matches. Smoothed
  // edges of letters are mixed colours and do not count, so the tests ask for just a few pixels of
  // a text colour.
  int Count(std::uint32_t Color, int X1, int X2) const {
    int n = 0;
    for (int y = 0; y < buffer_.Height(); ++y)
      for (int x = X1; x <= X2; ++x) n += At(x, y) == Color;
    return n;
  }
  // The buffer gets its size from DrawMenuItem, so Count and At see an image of exactly Width by
  // Height after each call.
  void Draw(const TMenuItemLook& Look, int Width = 160, int Height = 22) {
    DrawMenuItem(buffer_, canvas_, Look, Width, Height);
  }
  TDBitmap buffer_;
  // Draws into buffer_, so it has to be declared after it.
  TBitmapCanvas canvas_{buffer_};
  bool savedTexture_ = true;
};

TEST_F(MenuDrawing, HighlightedItemIsTheHighlightWithItsTextColour) {
  TMenuItemLook look;
  look.Caption = "&Sounds...";
  look.Selected = true;
  Draw(look);
  // The text begins behind the picture column and a gap of 6 pixels; text colour further left
  // would be a stray drawing.
  const int textX = MenuIconSize() + 6;
  EXPECT_EQ(At(2, 2), Highlight);
  EXPECT_EQ(At(159, 21), Highlight);
  EXPECT_GT(Count(HighlightText, textX, 159), 3);
  // Neither normal colour may remain, which shows that background and text change together.
  EXPECT_EQ(Count(MenuText, 0, 159), 0);
  EXPECT_EQ(Count(Menu, 0, 159), 0);

  look.Selected = false;
  Draw(look);
  EXPECT_EQ(At(2, 2), Menu);
  EXPECT_GT(Count(MenuText, textX, 159), 3);
  EXPECT_EQ(Count(MenuText, 0, textX - 1), 0);  // nothing in the empty picture column
}

TEST_F(MenuDrawing, DisabledItemIsEngraved) {
  TMenuItemLook look;
  look.Caption = "Check For Update...";
  look.Enabled = false;
  look.ShortCut = std::uint16_t(scAlt | 115);
  Draw(look, 220);
  EXPECT_GT(Count(Shadow, 0, 219), 3);
  EXPECT_GT(Count(Light, 0, 219), 3);
  // A disabled item is written in the shadow and light colours only, so not one pixel of normal
  // text may be left.
  EXPECT_EQ(Count(MenuText, 0, 219), 0);
  // The shortcut is written at the right edge, engraved as well.
  int dark = 0;
  // Looks at the last 50 columns alone, where the shortcut stands. The limit 0xB0 lies above
  // Shadow (0x80) and below both Menu (0xE0) and Light (0xF8), so only the dark part of the
  // engraving counts.
  for (int y = 0; y < 22; ++y)
    for (int x = 170; x < 220; ++x) dark += (At(x, y) & 0xFF) < 0xB0;
  EXPECT_GT(dark, 3);
}

TEST_F(MenuDrawing, CheckedItemHasAFramedMarkAndARadioItemACircle) {
  // The mark's square is as wide as the picture column and centred in the item's height, which is
  // where the frame's corners are expected.
  const int icon = MenuIconSize(), h = 22, top = (h - icon) / 2;
  TMenuItemLook look;
  look.Caption = "Hide";
  look.Checked = true;
  Draw(look, 160, h);
  EXPECT_EQ(At(0, top), Light);                  // frame, top-left
  EXPECT_EQ(At(icon - 1, top + icon - 1), Shadow);  // frame, bottom-right
  EXPECT_GT(icon * icon - Count(Menu, 2, icon - 3) - Count(Light, 0, icon - 1) - Count(Shadow, 0, icon - 1), 8);  // the tick

  look.Checked = false;
  Draw(look, 160, h);
  // All pixels of the column, also above and below the square, must be background, so the check
  // fails if anything of the previous drawing remains.
  EXPECT_EQ(Count(Menu, 0, icon - 1), icon * h);  // an empty column


  // The centre pixel tells the two states apart, as it has the text colour only when the dot is
  // filled; the ring must be there in both.
  look.Radio = true;
  for (bool checked : {false, true}) {
    look.Checked = checked;
    Draw(look, 160, h);
    EXPECT_EQ(At(icon / 2, h / 2) == MenuText, checked) << checked;  // filled only when checked
    EXPECT_GT(Count(MenuText, 0, icon - 1), 6) << checked;           // the ring either way
  }
}

TEST_F(MenuDrawing, PictureFadesWhenDisabledAndSeparatorIsEtched) {
  TDBitmap picture;
  picture.SetSize(MenuImageSize(), MenuImageSize(), clBlack);
  TMenuItemLook look;
  look.Caption = "About...";
  look.Picture = &picture;
  Draw(look);
  // The picture is centred in its column and in the height of 22. The tests look one pixel inside
  // its corner, which avoids the edge.
  const int px = (MenuIconSize() - picture.Width()) / 2, py = (22 - picture.Height()) / 2;
  EXPECT_EQ(At(px + 1, py + 1), 0x000000u);
  look.Enabled = false;
  Draw(look);
  EXPECT_NE(At(px + 1, py + 1), 0x000000u);
  // Faded means a colour between the two: neither the picture's black nor the plain background.
  EXPECT_NE(At(px + 1, py + 1), Menu);

  TMenuItemLook separator;
  separator.Caption = "-";
  // With a height of 11 the line's dark half is in row 4 and its light half in row 5; row 1 is
  // still background.
  Draw(separator, 100, 11);
  EXPECT_EQ(At(50, 11 / 2 - 1), Shadow);
  EXPECT_EQ(At(50, 11 / 2), Light);
  EXPECT_EQ(At(50, 1), Menu);
}

TEST_F(MenuDrawing, TextureMakesOneGradientDownTheMenu) {
  WindowBackgroundTexture = true;
  TMenuItemLook look;
  look.Caption = "-";  // nothing but the background in the middle of the item
  // Index and Count tell an item where it lies in the whole menu, so that it draws only its share
  // of the gradient and the next one carries on.
  look.Count = 4;
  std::vector<std::uint32_t> rightEdge;
  for (int i = 0; i < 4; ++i) {
    look.Index = i;
    // Each item is drawn on its own and sampled at its upper right corner. The lowest byte of At
    // is red, which must fall from item to item.
    Draw(look, 100, 20);
    rightEdge.push_back(At(99, 0) & 0xFF);
  }
  // Darker item by item along the menu.
  for (int i = 1; i < 4; ++i) EXPECT_LT(rightEdge[i], rightEdge[i - 1]) << i;
  WindowBackgroundTexture = false;
  Draw(look, 100, 20);
  EXPECT_EQ(At(99, 0), Menu);
}

TEST_F(MenuDrawing, MeasureAddsColumnShortcutAndArrow) {
  TMenuItemLook look;
  look.Caption = "Exit";
  // The other widths are compared with this one, so the test holds for whatever font is in use.
  const TMenuItemSize plain = MeasureMenuItem(canvas_, look);
  look.Bar = true;
  // An item in the bar has no picture column, and its width shrinks by exactly that.
  EXPECT_EQ(MeasureMenuItem(canvas_, look).Width, plain.Width - MenuIconSize());
  look.Bar = false;
  look.SubMenu = true;
  EXPECT_EQ(MeasureMenuItem(canvas_, look).Width, plain.Width + 8);
  look.SubMenu = false;
  look.ShortCut = std::uint16_t(scAlt | 115);
  EXPECT_EQ(MeasureMenuItem(canvas_, look).Width, plain.Width + canvas_.TextWidth("Alt+F4") + 8);
  EXPECT_EQ(plain.Height, 5 + canvas_.TextHeight("Wg"));
  look.Caption = "-";
  // A separator has a fixed height that does not follow the font.
  EXPECT_EQ(MeasureMenuItem(canvas_, look).Height, 11);
}

TEST_F(MenuDrawing, PreparedMenuPaintsThroughDrawMenuItem) {
  MainLikeForm main;
  AddCommonMenu(main.form.menuBar());
  PrepareMenu(main.form.menuBar());
  QMenu* options = Find(*main.form.menuBar(), "Options1")->menu();
  // Log1 lies one level deeper, so the second check shows that PrepareMenu goes down into
  // submenus.
  EXPECT_EQ(options->style(), MenuStyle());
  EXPECT_EQ(Find(*main.form.menuBar(), "Log1")->menu()->style(), MenuStyle());
  options->popup(QPoint(0, 0));
  // Lets Qt handle the events of the pop-up before the picture is taken and the items' places are
  // asked for.
  QCoreApplication::processEvents();
  const QImage shot = options->grab().toImage();
  options->hide();
  ASSERT_FALSE(shot.isNull());
  // Flat menu colour beside the items, no platform look in between.
  const QRect item = options->actionGeometry(Find(*main.form.menuBar(), "Sounds1"));
  // Two pixels in from the right edge and one below the top there is no text. The expected grey
  // reads the same in either byte order, so no swap is needed.
  EXPECT_EQ(shot.pixel(item.right() - 2, item.top() + 1) & 0xFFFFFF, 0xE0E0E0u);
  EXPECT_EQ(item.height(), MeasureMenuItem(canvas_, MenuItemLook(options, Find(*main.form.menuBar(), "Sounds1"), false)).Height);
}

// The bar's captions are grey while its window is inactive: what the screen shows follows the
// window's activation both ways, not only the item the mouse passes over.
TEST_F(MenuDrawing, TheBarFollowsItsWindowsActivation) {
  MainLikeForm main;
  PrepareMenu(main.form.menuBar());
  main.form.resize(300, 200);
  main.form.show();
  // The surface is read directly below, so the window must have been painted first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.form));
  // The darkest grey of the bar as the window's surface holds it: black text, or grey.
  const auto darkest = [&main] {
    // The surface is read as it stands. Taking a picture with grab() would paint the bar again and
    // so hide a repaint that never happened.
    const auto* screen = dynamic_cast<QImage*>(main.form.backingStore()->paintDevice());
    int value = 255;
    const QRect bar = main.form.menuBar()->geometry();
    for (int y = bar.top(); screen != nullptr && y <= bar.bottom(); ++y)
      for (int x = bar.left(); x <= bar.right(); ++x) value = std::min(value, qGreen(screen->pixel(x, y)));
    return value;
  };
  QWidget other;
  // The other window comes first and makes the form inactive; then the form is activated again, so
  // both directions of the change are seen.
  for (QWidget* active : {static_cast<QWidget*>(&other), static_cast<QWidget*>(&main.form)}) {
    active->show();
    active->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(active));
    QCoreApplication::processEvents();
    if (active == &main.form) {
      EXPECT_LT(darkest(), 0x40);  // MenuText
    } else {
      // GrayText is 0xA0, and the limit is a little lower to leave room for the shadow; real menu
      // text would be near 0.
      EXPECT_GE(darkest(), 0x90);  // GrayText with its soft shadow
    }
  }
  // An inactive window's bar whose pop-up is open looks active as a whole, and inactive again
  // once the pop-up has closed.
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  QCoreApplication::processEvents();
  QMenu* help = Find(*main.form.menuBar(), "Help1")->menu();
  // The form's Help menu has no entries of its own here, so it gets one to show.
  help->addAction("About...");
  const QRect helpItem = main.form.menuBar()->actionGeometry(help->menuAction());
  help->popup(main.form.mapToGlobal(helpItem.bottomLeft()));
  QCoreApplication::processEvents();
  // Only the part of the bar left of the opened item counts: that item is drawn afresh anyway.
  const auto darkestLeftOf = [&main](int Right) {
    const auto* screen = dynamic_cast<QImage*>(main.form.backingStore()->paintDevice());
    int value = 255;
    for (int y = 0; screen != nullptr && y < main.form.menuBar()->height(); ++y)
      for (int x = 0; x < Right; ++x) value = std::min(value, qGreen(screen->pixel(x, y)));
    return value;
  };
  EXPECT_LT(darkestLeftOf(helpItem.left()), 0x40);
  // No window is activated between the two checks, so closing the pop-up alone has to bring the
  // grey back.
  help->hide();
  QCoreApplication::processEvents();
  EXPECT_GE(darkestLeftOf(helpItem.left()), 0x90);
}

// --- Tool buttons and copied states -------------------------------------------------------------

TEST(MenuToolPanel, ButtonsForItemsWithPictureAndHandler) {
  FrameApp();
  TempDir dir("menu-tools");
  InitPaths();
  const std::string savedGraph = GraphDir;
  GraphDir = dir.str();  // no pictures to find: only the ones given below
  QMainWindow form;
  auto* panel = new QWidget(&form);
  panel->setObjectName("PanelTool");
  TDBitmap picture;
  picture.SetSize(MenuImageSize(), MenuImageSize(), clRed);
  int opened = 0;
  // Every handler counts in the same variable, so a click that reached more than one item would
  // show.
  const auto item = [&](QMenu* Menu, const char* Name, bool Picture, bool Handler) {
    QAction* a = Menu->addAction(Name);
    a->setObjectName(Name);
    if (Picture) SetMenuItemBitmap(a, picture);
    if (Handler) QObject::connect(a, &QAction::triggered, [&opened] { ++opened; });
    return a;
  };
  QMenu* file = AddTop(*form.menuBar(), "File1", "File");
  item(file, "Open1", true, true);
  item(file, "Exit1", true, true);      // never a tool
  item(file, "ViewLog1", true, true);   // nor anything that views
  item(file, "NoPicture1", false, true);
  item(file, "NoHandler1", true, false);
  item(file->addMenu("Sub"), "Deep1", true, true);  // submenus are not entered
  QMenu* edit = AddTop(*form.menuBar(), "Edit1", "Edit");
  SetMenuItemShortCut(item(edit, "Copy1", true, true), std::uint16_t(scCtrl | 'C'));
  item(edit, "Hidden1", true, true)->setVisible(false);
  // Has both picture and handler, yet the expected list holds neither a button nor a bevel for
  // Help1.
  item(AddTop(*form.menuBar(), "Help1", "Help"), "About", true, true);

  FillToolPanel(form.menuBar(), panel);
  std::vector<std::string> names;
  // Direct children in the order they were made. The bevel separates the buttons of Edit1 from
  // those before it and takes its name from the menu; the first group has none.
  for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) names.push_back(w->objectName().toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"Open1I", "Edit1Bevel", "Copy1I"}));
  auto* copy = panel->findChild<TDButton*>("Copy1I");
  ASSERT_NE(copy, nullptr);
  // The shortcut is added in brackets, because a button has no column in which to show it.
  EXPECT_EQ(copy->toolTip().toStdString(), "Copy1 (Ctrl+C)");
  EXPECT_EQ(copy->width(), MenuIconSize());
  EXPECT_GT(copy->x(), panel->findChild<TDButton*>("Open1I")->x());
  copy->click();
  EXPECT_EQ(opened, 1);
  GraphDir = savedGraph;
}

TEST(MenuStates, CopiedFromTheEndThroughSubmenus) {
  FrameApp();
  // The menus differ in length on purpose of the rule tested: Sub meets sub, B meets b and A meets
  // a, counted from the end, which leaves Extra without a partner. In the submenu Deep meets deep,
  // and x stays as it is.
  QMenu source, dest;
  source.addAction("A");
  QAction* b = source.addAction("B");
  b->setCheckable(true);
  b->setChecked(true);
  QMenu* sub = source.addMenu("Sub");
  sub->addAction("Deep")->setEnabled(false);

  QAction* extra = dest.addAction("Extra");
  dest.addAction("a");
  dest.addAction("b");
  QMenu* destSub = dest.addMenu("sub");
  destSub->addAction("x");
  destSub->addAction("deep");

  CopyMenuStates(&source, &dest);
  const QList<QAction*> d = dest.actions();
  EXPECT_EQ(extra->text(), "Extra");
  // The small letter has become a capital, which shows that the caption was copied along with the
  // state.
  EXPECT_EQ(d[1]->text(), "A");
  EXPECT_EQ(d[2]->text(), "B");
  EXPECT_TRUE(d[2]->isChecked());
  EXPECT_EQ(d[3]->text(), "Sub");
  EXPECT_EQ(destSub->actions()[0]->text(), "x");
  EXPECT_EQ(destSub->actions()[1]->text(), "Deep");
  EXPECT_FALSE(destSub->actions()[1]->isEnabled());
}

// --- Opening documents ---------------------------------------------------------------------------

TEST(MenuShellOpen, NamesBecomeUrlsAndOtherSchemesAreRefused) {
  FrameApp();
  TempDir dir("menu-open");
  // Names that a command line could misread: a space, a double quote, a leading dash and a percent
  // sign.
  const std::string odd[] = {"a b.txt", "quote\"d.txt", "-rf", "%percent.txt"};
  for (const std::string& name : odd) std::ofstream(dir.path / name) << "x";
  // The test's home is the folder above the test's own.
  ASSERT_EQ(fs::path(qEnvironmentVariable("HOME").toStdString()), dir.path.parent_path());
  struct Case {
    std::string name;
    std::string url;  // empty: refused
  };
  // Web addresses and mail addresses pass unchanged, and an existing local path becomes a file
  // address, also after %HOME% is replaced. Refused are missing files, other schemes, an http
  // address without a host and the empty name.
  const std::vector<Case> cases = {
      {"https://example.org/a?b=1", "https://example.org/a?b=1"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      {"mailto:someone@example.org", "mailto:someone@example.org"},
      {dir.str() + "a b.txt", QUrl::fromLocalFile(QString::fromStdString(dir.str() + "a b.txt")).toString().toStdString()},
      {dir.str() + "quote\"d.txt",
       QUrl::fromLocalFile(QString::fromStdString(dir.str() + "quote\"d.txt")).toString().toStdString()},
      {dir.str() + "-rf", "file://" + dir.str() + "-rf"},
      {"%HOME%/" + dir.path.filename().string() + "/a b.txt",
       QUrl::fromLocalFile(QString::fromStdString(dir.str() + "a b.txt")).toString().toStdString()},
      {dir.str(), "file://" + dir.str()},
      {dir.str() + "missing.txt", ""},
      {"javascript:alert(1)", ""},
      {"ftp://example.org/file", ""},
      {"smb://server/share", ""},
      {"http:///nohost", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string error;
    const QUrl url = ShellOpenUrl(c.name, error);
    EXPECT_EQ(url.toString().toStdString(), c.url) << c.name;
    // An error text must be there exactly when the name was refused; an accepted name leaves it
    // empty.
    EXPECT_EQ(error.empty(), !c.url.empty()) << c.name << ": " << error;
    // A local name always reaches the desktop as a file address, never as an option.
    if (!c.url.empty() && url.isLocalFile()) EXPECT_EQ(url.scheme(), "file");
  }
}

void WaitForShellOpen() {
  // The main thread has to go on handling events while it waits, because the worker hands the
  // actual opening over to it; simply blocking would hold up both. The limit of 20 seconds turns a
  // hang into a failure.
  QDeadlineTimer deadline(20000);
  while (ShellOpenRunning() > 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_EQ(ShellOpenRunning(), 0);
}

TEST(MenuShellOpen, WorkerOpensOnTheMainThreadAndAsksAboutFailures) {
  QApplication& app = FrameApp();
  FakeLog log;
  FakeDialog dialog;
  dialog.customAnswer = 1;  // Ignore
  dialog.answer = mbIgnore;
  TempDir dir("menu-worker");
  std::ofstream(dir.path / "page.html") << "x";
  std::vector<std::string> opened;
  bool onMainThread = true;
  bool accept = true;
  const auto saved = ShellOpenHandler;
  // Takes the place of the desktop's own opening, so no program is started, and its return value
  // decides whether opening succeeded.
  ShellOpenHandler = [&](const QUrl& Url) {
    opened.push_back(Url.toString().toStdString());
    // Once false it stays false, so a single call from another thread is not hidden by later
    // correct ones.
    onMainThread = onMainThread && QThread::currentThread() == app.thread();
    return accept;
  };

  ShellOpen(dir.str() + "page.html", "-x");
  WaitForShellOpen();
  // The parameter -x is not part of the address; it shows up only in the log line.
  EXPECT_EQ(opened, std::vector<std::string>{"file://" + dir.str() + "page.html"});
  EXPECT_TRUE(onMainThread);
  EXPECT_TRUE(dialog.shown.empty());
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.front().first, "ShellExecute " + dir.str() + "page.html -x");

  // A missing file and a refused open are each one Retry/Ignore question; Ignore ends them.
  opened.clear();
  ShellOpen(dir.str() + "missing.html");
  WaitForShellOpen();
  // A missing file is noticed before the handler is called.
  EXPECT_TRUE(opened.empty());
  accept = false;
  ShellOpen(dir.str() + "page.html");
  WaitForShellOpen();
  // One call only: after the answer Ignore the open is not tried again.
  EXPECT_EQ(opened.size(), 1u);
  // The list was not cleared in between, so it holds one question for the missing file and one for
  // the refused open.
  ASSERT_EQ(dialog.shown.size(), 2u);
  for (const auto& shown : dialog.shown) EXPECT_TRUE(shown.retry);
  ShellOpenHandler = saved;
}


// The arrow a menu bar shows when its items do not fit is the desktop style's own picture, read
// when it is first drawn: a bar that is only made reads no picture file, so no image plug-in is
// loaded for it.
TEST(ApplicationStyle, TheBarsArrowIsTheStylesOwnPictureReadWhenFirstDrawn) {
  FrameApp();
  InstallApplicationStyle();
  const auto imagePluginLoaded = [] {
    // Linux lists the libraries mapped into the process here, and Qt's image plug-ins lie in a
    // folder named imageformats.
    std::ifstream maps("/proc/self/maps");
    const std::string text{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
    return text.find("/imageformats/") != std::string::npos;
  };
  // An earlier test in this process may have loaded a plug-in already. It then stays mapped and
  // the check further down would tell nothing, so it is left out.
  const bool loadedBefore = imagePluginLoaded();
  // The desktop's style, as the application's style wraps it.
  const auto* wrapper = dynamic_cast<const QProxyStyle*>(QApplication::style());
  ASSERT_NE(wrapper, nullptr);
  // A second, unwrapped instance of the same style supplies the pictures to compare with.
  std::unique_ptr<QStyle> desktop(QStyleFactory::create(wrapper->baseStyle()->name()));
  ASSERT_NE(desktop, nullptr);

  QMainWindow form;
  QMenuBar* bar = form.menuBar();
  for (const char* caption : {"File", "Options", "Help"}) bar->addMenu(caption);
  PrepareMenu(bar);
  // Has to come before any picture is asked for, since reading the expected arrow below may itself
  // load a plug-in.
  if (!loadedBefore) {
    EXPECT_FALSE(imagePluginLoaded()) << "a bar that is only made read its arrow";
  }

  // Through the application's style and through the menus' own, the arrow is the desktop's.
  const QImage expected = desktop->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16).toImage();
  ASSERT_FALSE(expected.isNull());
  for (const QStyle* style : {QApplication::style(), MenuStyle()}) {
    const QIcon arrow = style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_FALSE(arrow.isNull());
    // Images in different pixel formats do not compare equal even if they look the same, so the
    // arrow is first converted to the expected format.
    EXPECT_EQ(arrow.pixmap(16).toImage().convertToFormat(expected.format()), expected);
    // An icon that reads its picture late must still report the sizes of the original.
    EXPECT_EQ(arrow.availableSizes(), desktop->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).availableSizes());
  }
  // Other pictures still come from the style at once.
  EXPECT_EQ(QApplication::style()->standardIcon(QStyle::SP_ArrowUp).pixmap(16).toImage(),
            desktop->standardIcon(QStyle::SP_ArrowUp).pixmap(16).toImage());
}

}  // namespace
