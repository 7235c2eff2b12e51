// The menus of the real program, opened with the mouse on its menu bar. The entries a user must
// see are built here as plain menus and drawn by the framework's menu style on the same X server
// (same fonts, colours and dots per inch); each pop-up of the program must match one of them pixel
// for pixel, so a changed, missing or extra caption, shortcut, separator, state or picture shows
// (the program's copy has the shipped item pictures, looked up by the items' names). From the
// Help menu the about dialog opens and closes by Escape and by its button; Exit ends the program.
#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <cstdlib>
#include <memory>

#include "ProgramWindow.h"
#include "common/uTranslate.h"
#include "controls/uDForm.h"
#include "controls/uDView.h"
#include "frame/uMenus.h"
#include "lang/uDictionary.h"
#include "lang/uTranslateForm.h"
#include "platform/pKeys.h"
#include "platform/pScrollLock.h"
#include "platform/pVersionInfo.h"
#include "storage/uFiles.h"

// After Qt and ours: the X headers define macros (None, Bool, Status) that Qt's headers use.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

QAction* Entry(QMenu* Menu, const char* Name, const char* Caption, std::uint16_t ShortCut = 0, bool Enabled = true) {
  QAction* item = Menu->addAction(Caption);
  item->setObjectName(Name);
  if (ShortCut != 0) SetMenuItemShortCut(item, ShortCut);
  item->setEnabled(Enabled);
  return item;
}

class ProgramMenus : public ProgramWindow {
 protected:
  void TearDown() override {
    FreeDictionary();
    if (manager_ > 0) {
      kill(manager_, SIGTERM);
      waitpid(manager_, nullptr, 0);
    }
    // The application's connection must end before its X server does.
    expected_.clear();
    bar_.reset();
    app_.reset();
    ProgramWindow::TearDown();
  }

  // This process on the program's X server, its folders those of the program's copy, and the
  // menus the program must show (in Czech with the program's dictionary, as it translates them).
  void Expect(bool Czech = false) {
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "test_app_menus";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    TPathsSource source = SystemPathsSource();
    source.ModuleFileName = (root_ / "prog" / "lettrino").string();
    source.CommandLine = source.ModuleFileName;
    InitPathsFrom(source);

    bar_ = std::make_unique<QMenuBar>();
    QMenu* file = bar_->addMenu("File");
    Entry(file, "Restart1", "Restart");
    Entry(file, "Exit1", "Exit", std::uint16_t(scAlt | (vk::F1 + 3)));

    QMenu* options = bar_->addMenu("Options");
    Entry(options, "HideMainMenu1", "Hide Main Menu");
    Entry(options, "FullScreen1", "Full Screen")->setCheckable(true);
    Entry(options, "ChildMode1", "Child Mode")->setCheckable(true);
    options->addSeparator();
    Entry(options, "GlobalOptions1", "Global Options...");
    Entry(options, "Sounds1", "Sounds...");
    Entry(options, "ViewIniFile1", "View Options Files");
    options->addMenu("Log")->setObjectName("Log1");

    // Without a web folder neither its homepage nor an update check; no ReadMe in the copy.
    const bool web = *VersionInfo::Web != 0;
    QMenu* help = bar_->addMenu("Help");
    if (web) Entry(help, "WebHomepage1", "Web Homepage");
    Entry(help, "Messages1", "View Messages...");
    Entry(help, "Parameters1", "View Parameters...");
    help->addSeparator();
    Entry(help, "CheckForUpdate1", "Check For Update...", 0, web);
    about_ = Entry(help, "About", "About...");
    if (Czech) {
      CreateDictionary();
      Dictionary->SetLanguage(Dictionary->LanguageIndexOf("Czech"));
      TranslateMenuItems(*bar_);
    }
    PrepareMenu(bar_.get());
    bar_->resize(bar_->sizeHint());
    for (QMenu* menu : {file, options, help}) {
      // The pictures are read as a menu opens; these are only drawn.
      emit menu->aboutToShow();
      expected_.push_back(menu);
    }
  }

  // The pixels of Menu as the style draws it.
  static QImage Drawn(QMenu& Menu) {
    Menu.ensurePolished();
    Menu.resize(Menu.sizeHint());
    return Menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  // The program's visible windows other than its main one.
  std::vector<std::string> Others() const {
    std::vector<std::string> others;
    std::istringstream lines(Windows());
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line != window_) others.push_back(line);
    return others;
  }

  // Clicks the bar's item Index as the user does; the pop-up that opens, or "" after a wait.
  std::string OpenMenu(int Index) {
    const QRect item = bar_->actionGeometry(bar_->actions()[Index]);
    X("mousemove --window " + window_ + " " + std::to_string(item.center().x()) + " " +
      std::to_string(item.center().y()) + " click 1");
    std::string popup;
    WaitFor([&] {
      const auto others = Others();
      if (others.size() == 1) popup = others[0];
      return !popup.empty();
    });
    return popup;
  }

  // A window's pixels, as the screen shows them.
  TShot ShotOf(const std::string& Window) {
    const std::string main = window_;
    window_ = Window;
    const TShot shot = Shot();
    window_ = main;
    return shot;
  }

  // Pixels of Shot that differ from Image; -1 when the sizes differ. The gradients are
  // dithered at random, a step or two per channel; a letter differs by far more.
  static int Differences(const TShot& Shot, const QImage& Image) {
    if (!Shot.Valid() || Shot.width != Image.width() || Shot.height != Image.height()) return -1;
    int n = 0;
    for (int y = 0; y < Shot.height; ++y)
      for (int x = 0; x < Shot.width; ++x) {
        const std::uint32_t a = Shot.At(x, y), b = Image.pixel(x, y);
        for (int shift : {0, 8, 16})
          if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 6) {
            ++n;
            break;
          }
      }
    return n;
  }

  // The window's position on the screen.
  QPoint Origin(const std::string& Window) const {
    const std::string g = X("getwindowgeometry " + Window);
    int x = 0, y = 0;
    const std::size_t at = g.find("Position: ");
    if (at != std::string::npos) std::sscanf(g.c_str() + at, "Position: %d,%d", &x, &y);
    return {x, y};
  }

  std::string AboutWindow() const { return NamedWindow("About"); }

  // The program's window whose title is Title as the program translates it, or "" after a wait.
  std::string NamedWindow(const std::string& Title) const {
    const std::string name = Translate(Title) + "\n";
    std::string found;
    WaitFor([&] {
      for (const std::string& w : Others())
        if (X("getwindowname " + w) == name) found = w;
      return !found.empty();
    });
    return found;
  }

  // Clicks the entry Item of the menu that is open as the bar's item Index.
  void ClickEntry(int Index, QAction* Item) {
    const std::vector<std::string> open = Others();
    ASSERT_EQ(open.size(), 1u) << "no menu open";
    const QPoint at = Origin(open[0]) + expected_[std::size_t(Index)]->actionGeometry(Item).center();
    X("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
  }

  // Openbox on the program's X server, as a desktop has it.
  void StartWindowManager() {
    if (!fs::exists("/usr/bin/openbox")) GTEST_SKIP() << "openbox missing (scripts/install-deps installs it)";
    const int quiet = open("/dev/null", O_WRONLY);
    manager_ = Spawn({"/usr/bin/openbox", "--sm-disable"}, {"DISPLAY=" + display_, "HOME=" + root_.string(), "PATH=/usr/bin:/bin"}, quiet);
    close(quiet);
    ASSERT_TRUE(WaitFor([&] {
      return Capture("env DISPLAY=" + display_ + " /usr/bin/xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                 .find("window id") != std::string::npos;
    })) << "no window manager";
  }

  void SaveShot(const std::string& Name) const {
    if (const char* dir = getenv("LETTRINO_TEST_SHOTS")) {
      std::this_thread::sleep_for(300ms);
      Capture("env DISPLAY=" + display_ + " /usr/bin/import -window root " + dir + "/" + Name + ".png");
    }
  }

  void GridsFromTheKeyboard(bool Czech);

  pid_t manager_ = -1;

  std::unique_ptr<QApplication> app_;
  std::unique_ptr<QMenuBar> bar_;
  std::vector<QMenu*> expected_;
  QAction* about_ = nullptr;
};

}  // namespace

TEST_F(ProgramMenus, EveryMenuShowsItsEntriesAndAboutOpensAndCloses) {
  fs::copy(fs::path(LETTRINO_SOURCE_DIR) / "content" / "Graphics" / "Images", root_ / "prog" / "Graphics" / "Images");
  Start();
  ASSERT_FALSE(HasFatalFailure());
  DismissSplash();  // the menus are compared pixel for pixel and opened with the mouse
  Expect();
  // Every entry but a submenu has a picture of its own, as the pop-ups must show it.
  for (const QMenu* menu : expected_)
    for (const QAction* item : menu->actions())
      if (!item->isSeparator() && item->menu() == nullptr)
        EXPECT_FALSE(MenuItemBitmap(item).Empty()) << MenuItemName(item);
  const char* const names[] = {"File", "Options", "Help"};
  for (int i = 0; i < 3; ++i) {
    const std::string popup = OpenMenu(i);
    ASSERT_FALSE(popup.empty()) << names[i];
    // The pop-up's first paint may follow its mapping.
    TShot shot;
    const QImage expected = Drawn(*expected_[std::size_t(i)]);
    WaitFor([&] { return Differences(shot = ShotOf(popup), expected) == 0; }, 5s);
    EXPECT_EQ(Differences(shot, expected), 0) << names[i] << ": " << shot.width << "x" << shot.height << " against "
                                              << expected.width() << "x" << expected.height();
    if (const char* dir = getenv("LETTRINO_TEST_SHOTS")) {
      Capture("env DISPLAY=" + display_ + " /usr/bin/import -window root " + dir + "/menu-" + names[i] + ".png");
      expected.save(QString::fromStdString(std::string(dir) + "/menu-" + names[i] + "-expected.png"));
      if (shot.Valid()) {
        QImage seen(reinterpret_cast<const uchar*>(shot.rgb.data()), shot.width, shot.height, shot.width * 3,
                    QImage::Format_RGB888);
        seen.save(QString::fromStdString(std::string(dir) + "/menu-" + names[i] + "-seen.png"));
      }
    }
    if (i < 2) {
      X("key Escape");
      ASSERT_TRUE(WaitFor([&] { return Others().empty(); })) << names[i];
    }
  }

  // Help is open: its last entry opens the about dialog, which closes with Escape.
  const QPoint help = Origin(Others()[0]);
  const QPoint at = help + expected_[2]->actionGeometry(about_).center();
  X("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
  std::string about = AboutWindow();
  ASSERT_FALSE(about.empty());
  // Keys go to the window last clicked: a click on the grid (the picture would start a move).
  X("mousemove --window " + about + " 100 300 click 1");
  X("key Escape");
  EXPECT_TRUE(WaitFor([&] { return Others().empty(); })) << "Escape left the about dialog open";

  // Once more, closed by its OK button at the bottom right.
  ASSERT_FALSE(OpenMenu(2).empty());
  const QPoint again = Origin(Others()[0]) + expected_[2]->actionGeometry(about_).center();
  X("mousemove " + std::to_string(again.x()) + " " + std::to_string(again.y()) + " click 1");
  about = AboutWindow();
  ASSERT_FALSE(about.empty());
  const TShot dialog = ShotOf(about);
  ASSERT_TRUE(dialog.Valid());
  X("mousemove --window " + about + " " + std::to_string(dialog.width - 36) + " " + std::to_string(dialog.height - 20) +
    " click 1");
  EXPECT_TRUE(WaitFor([&] { return Others().empty(); })) << "OK left the about dialog open";

  // File, Exit: the program ends as a user ends it.
  ASSERT_FALSE(OpenMenu(0).empty());
  QMenu* file = expected_[0];
  const QPoint exit = Origin(Others()[0]) + file->actionGeometry(file->actions()[1]).center();
  X("mousemove " + std::to_string(exit.x()) + " " + std::to_string(exit.y()) + " click 1");
  EXPECT_EQ(WaitForEnd(), 0);
}

// The grids of the real program under a window manager, from the keyboard: the sounds list has
// the focus as its dialog opens, so typing alone finds a sound, and Enter previews it without
// closing the dialog; the list's pop-up menu is drawn as every menu of the program is; Ctrl+F in
// the about dialog's grid opens the find dialog at the first press, with the pattern stored in
// the options, which closing the dialog keeps there. The harness's program folder has the splash
// switched off (it would cover the menu bar these clicks aim at) and is not a first run.
void ProgramMenus::GridsFromTheKeyboard(bool Czech) {
  fs::copy(fs::path(LETTRINO_SOURCE_DIR) / "content" / "Graphics" / "Images", root_ / "prog" / "Graphics" / "Images");
  std::ofstream(root_ / "config" / "Lettrino" / "Lettrino.ini")
      << "\r\n[Global Options]\r\nShowSplashScreenWhenApplicationStarts=0\r\n"
      << (Czech ? "Language=Czech\r\n" : "") << "[Options]\r\ncbPattern=ba\r\n";
  if (Czech) fs::copy(fs::path(LETTRINO_BINARY_DIR) / "Languages", root_ / "prog" / "Languages");
  ASSERT_NO_FATAL_FAILURE(StartWindowManager());
  ASSERT_NO_FATAL_FAILURE(Start());
  Expect(Czech);
  const std::string lang = Czech ? "-cs" : "-en";

  // Options, Sounds...
  ASSERT_FALSE(OpenMenu(1).empty());
  QAction* soundsEntry = expected_[1]->findChild<QAction*>("Sounds1");
  ASSERT_NE(soundsEntry, nullptr);
  ClickEntry(1, soundsEntry);
  const std::string sounds = NamedWindow("Sounds");
  ASSERT_FALSE(sounds.empty()) << "no sounds dialog";
  // Below the buttons' two sounds, the letters' and digits' own: typing finds Auto, Enter plays
  // it.
  X("type --delay 80 au");
  X("key Return");
  EXPECT_TRUE(WaitFor([&] { return SoundHeard(); })) << "Enter did not preview the sound";
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(X("getwindowname " + sounds), Translate("Sounds") + "\n") << "Enter closed the dialog";
  SaveShot("sounds" + lang);

  // Home brings the list back to its top: the buttons' two sounds (off), then the digits (on).
  // The pop-up menu of the third row, the digit 0, as the program's menus draw it.
  X("key Home");
  TDView probe;
  const int border = FormBorder(), rh = probe.RowHeight();
  X("mousemove --window " + sounds + " " + std::to_string(border + 20) + " " + std::to_string(border + rh * 3 + rh / 2) +
    " click 3");
  std::string popup;
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& w : Others())
      if (w != sounds && X("getwindowname " + w) != Translate("Sounds") + "\n") popup = w;
    return !popup.empty();
  })) << "no pop-up menu";
  QMenu expected;
  const auto entry = [&](const char* Name, const char* Caption) {
    QAction* item = expected.addAction(QString::fromStdString(Translate(Caption)));
    item->setObjectName(Name);
    return item;
  };
  expected.setDefaultAction(entry("Preview1", "Preview"));
  expected.addSeparator();
  QAction* enable = entry("Enable1", "Enable");
  entry("Disable1", "Disable")->setCheckable(true);
  enable->setCheckable(true);
  enable->setChecked(true);
  expected.addSeparator();
  entry("Select1", "Select...");
  entry("SetDefault1", "Set Default");
  entry("SetBeep1", "Set Beep");
  PrepareMenu(&expected);
  const QImage drawn = Drawn(expected);
  TShot shot;
  WaitFor([&] { return Differences(shot = ShotOf(popup), drawn) == 0; }, 5s);
  EXPECT_EQ(Differences(shot, drawn), 0) << "the pop-up menu is not drawn as the program's menus are";
  SaveShot("sounds-popup" + lang);
  X("key Escape");
  ASSERT_TRUE(WaitFor([&] { return Others().size() == 1; })) << "the pop-up menu stayed";
  X("key Escape");
  ASSERT_TRUE(WaitFor([&] { return Others().empty(); })) << "Escape left the sounds dialog open";

  // Help, About...: Ctrl+F in its grid.
  ASSERT_FALSE(OpenMenu(2).empty());
  ClickEntry(2, about_);
  const std::string about = AboutWindow();
  ASSERT_FALSE(about.empty());
  X("mousemove --window " + about + " 100 300 click 1");
  X("key ctrl+f");
  const std::string find = NamedWindow("Find Text");
  ASSERT_FALSE(find.empty()) << "Ctrl+F opened no find dialog";
  SaveShot("find" + lang);
  X("key Escape");
  EXPECT_TRUE(WaitFor([&] { return Others().size() == 1; })) << "Escape left the find dialog open";
  X("mousemove --window " + about + " 100 300 click 1");
  X("key Escape");
  EXPECT_TRUE(WaitFor([&] { return Others().empty(); })) << "Escape left the about dialog open";
  EXPECT_EQ(Stop(), 0);
  const std::string options = ReadAll(root_ / "config" / "Lettrino" / "Lettrino.ini");
  EXPECT_NE(options.find("cbPattern=ba"), std::string::npos) << options;
}

TEST_F(ProgramMenus, TheGridsWorkFromTheKeyboardInEnglish) { GridsFromTheKeyboard(false); }
TEST_F(ProgramMenus, TheGridsWorkFromTheKeyboardInCzech) { GridsFromTheKeyboard(true); }

// The grid's Scroll Lock is the X keyboard indicator of that name, read through the program's own
// X connection. Xvfb's keymap, like many desktops' by default, binds no locking modifier to
// Scroll Lock, so its indicator stays dark whatever the key does; Caps Lock's lights, and shows
// that the indicators are read as the server holds them.
TEST_F(ProgramMenus, TheKeyboardIndicatorsAreReadFromTheXServer) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Expect();
  Display* display = XOpenDisplay(display_.c_str());
  ASSERT_NE(display, nullptr);
  const auto press = [&](KeySym Key) {
    const KeyCode code = XKeysymToKeycode(display, Key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
  };
  EXPECT_FALSE(KeyboardIndicatorOn("Caps Lock"));
  EXPECT_FALSE(ScrollLockOn());
  press(XK_Caps_Lock);
  EXPECT_TRUE(WaitFor([] { return KeyboardIndicatorOn("Caps Lock"); }, 3s));
  press(XK_Caps_Lock);
  EXPECT_TRUE(WaitFor([] { return !KeyboardIndicatorOn("Caps Lock"); }, 3s));
  press(XK_Scroll_Lock);
  EXPECT_FALSE(ScrollLockOn());
  press(XK_Scroll_Lock);
  XCloseDisplay(display);
}
