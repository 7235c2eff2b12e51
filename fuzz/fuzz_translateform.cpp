// A dictionary of arbitrary bytes translating a form that holds every kind of component the
// forms use, our own captioned controls included: nothing reads outside its buffers, no item is
// added or lost, and a list keeps its chosen item.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "controls/uControlsTranslation.h"
#include "controls/uDButton.h"
#include "controls/uDLabel.h"
#include "lang/uDictionary.h"
#include "lang/uTranslateForm.h"
#include "storage/uFiles.h"

namespace {

std::string Setup() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "fuzz_translateform";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  InitPaths();
  char folder[] = "/tmp/lettrino-fuzz-translateform-XXXXXX";
  const std::string root = std::string(mkdtemp(folder)) + "/";
  std::filesystem::create_directories(root + "Languages");
  ExeDir = root;
  AppDataDir = root + "user/";
  std::ofstream(root + "Languages/Codes.csv", std::ios::binary | std::ios::trunc) << "cs,Czech\n";
  InstallFormTranslation();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const std::string root = Setup();
  std::ofstream(root + "Czech.csv", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  // The per-user copy of the last run would be read instead of the file.
  std::filesystem::remove_all(root + "user");
  CreateDictionary();
  Dictionary->SetLanguage(0);
  {
    QMainWindow form;
    form.setObjectName("fOptions");
    form.setWindowTitle("Options");
    QMenu* file = form.menuBar()->addMenu("&File");
    file->addAction("&Open...\tCtrl+O");
    QMenu* recent = file->addMenu("&Recent");
    recent->addAction("Sound");
    file->addSeparator();
    file->addAction("E&xit")->setToolTip("Close this window");
    auto* central = new QWidget(&form);
    form.setCentralWidget(central);
    (new QLabel("Sound:", central))->setToolTip("Close this window");
    auto* group = new QGroupBox("Colour", central);
    new QCheckBox("&Enabled", group);
    new QPushButton("&&Ok", group);
    new TDLabel("Label1", "File %1 not found.", central);
    new TDButton("Button1", "&Cancel", central);
    auto* combo = new QComboBox(group);
    combo->addItems({"Red", "Green", "Blue", ""});
    combo->setCurrentIndex(2);
    auto* popup = new QMenu(central);
    popup->addAction("&Help");
    popup->addAction("About...");
    TranslateForm(form);
    if (combo->count() != 4 || combo->currentIndex() != 2 || file->actions().size() != 4 ||
        popup->actions().size() != 2)
      std::abort();
  }
  FreeDictionary();
  return 0;
}
