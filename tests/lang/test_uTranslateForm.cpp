/*
 * Checks that TranslateForm replaces the texts of a whole form: captions, menus, tool tips and
 * list items. SampleForm builds one window with the different kinds of component, and the tests
 * compare its texts after the call. TranslateForm works through the global Dictionary, so a test
 * creates it, chooses the language, builds the form and frees the dictionary at the end; otherwise
 * the next test would start with a language already chosen. The application object has to exist
 * before the first widget.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "LangTestSupport.h"
#include "lang/uDictionary.h"
#include "lang/uTranslateForm.h"

namespace {

QApplication& App() { return LangTestApp(); }

// Gives UTF-8, the encoding of the expected strings, so the two can be compared directly.
std::string Text(const QString& S) { return S.toStdString(); }

// The keys stand without "&", "..." and ":", which the form's captions do have. "Untranslatable
// hint" has no row on purpose.
const char* const CzechRows =
    "Options,Možnosti\nFile,Soubor\nOpen,Otevřít\nExit,Konec\nRecent,Nedávné\nSound,Zvuk\n"
    "Enabled,Zapnuto\nName,Název\nOk,OK\nCancel,Storno\nClose this window,Zavřít toto okno\n"
    "Red,Červená\nGreen,Zelená\nBlue,Modrá\nColour,Barva\nHelp,Nápověda\nAbout,O programu\n";

// A form holding one component of every kind, named and captioned as the forms build them.
struct SampleForm {
  // The window owns the widgets and menus below through their Qt parents, so the pointers are
  // valid as long as this object lives.
  QMainWindow form;
  QMenu* file;
  QMenu* recent;
  QAction* exit;
  QMenu* popup;
  QLabel* label;
  QLabel* editLabel;
  QLineEdit* edit;
  QGroupBox* group;
  QCheckBox* check;
  QPushButton* button;
  QComboBox* combo;

  SampleForm() {
    // The object name decides about the caption: a form named "fMain" keeps its title.
    form.setObjectName("fOptions");
    form.setWindowTitle("Options");
    file = form.menuBar()->addMenu("&File");
    file->addAction("&Open...");
    recent = file->addMenu("&Recent");
    recent->addAction("Sound");
    file->addSeparator();
    exit = file->addAction("E&xit");
    // A tool tip set by hand, unlike that of "&Open...", which Qt derives from the action's text.
    exit->setToolTip("Close this window");
    auto* central = new QWidget(&form);
    form.setCentralWidget(central);
    label = new QLabel("Sound:", central);
    label->setToolTip("Close this window");
    editLabel = new QLabel("&Name", central);
    // The same word as the label above, which has a row in the dictionary, so a wrongly translated
    // edit would show.
    edit = new QLineEdit("Sound", central);
    editLabel->setBuddy(edit);
    group = new QGroupBox("Colour", central);
    check = new QCheckBox("&Enabled", group);
    button = new QPushButton("&Ok", group);
    button->setToolTip("Untranslatable hint");
    combo = new QComboBox(group);
    combo->addItems({"Red", "Green", "Blue"});
    // Not the first item, so a selection that got lost while the items are replaced would be
    // noticed.
    combo->setCurrentIndex(2);
    // Belongs to the central widget and not to the menu bar, so a walk through the menu bar alone
    // would miss it.
    popup = new QMenu(central);
    popup->addAction("&Help");
    popup->addAction("About...");
  }
};

}  // namespace

TEST(TranslateForm, EveryKindOfComponentTakesItsTranslation) {
  App();
  LangFolders folders;
  folders.Put("Languages/Codes.csv", "cs,Czech\n");
  folders.Put("Czech.csv", CzechRows);
  CreateDictionary();
  Dictionary->SetLanguage(0);
  SampleForm f;
  int changes = 0;
  // Connected after the form is built, so the setCurrentIndex in its constructor is not counted.
  // Changing the item texts must not look like a choice made by the user.
  QObject::connect(f.combo, &QComboBox::currentIndexChanged, [&] { ++changes; });
  TranslateForm(f.form);

  EXPECT_EQ(Text(f.form.windowTitle()), "Možnosti");
  EXPECT_EQ(Text(f.file->title()), "Soubor");
  EXPECT_EQ(Text(f.file->actions()[0]->text()), "Otevřít...");
  EXPECT_EQ(Text(f.recent->title()), "Nedávné");
  EXPECT_EQ(Text(f.recent->actions()[0]->text()), "Zvuk");
  EXPECT_EQ(Text(f.exit->text()), "Konec");
  EXPECT_EQ(Text(f.exit->toolTip()), "Zavřít toto okno");
  // "Sound" is the key; the colon is the last character and stays.
  EXPECT_EQ(Text(f.label->text()), "Zvuk:");
  EXPECT_EQ(Text(f.label->toolTip()), "Zavřít toto okno");
  EXPECT_EQ(Text(f.editLabel->text()), "Název");
  EXPECT_EQ(Text(f.edit->text()), "Sound");  // an edit's text is the user's
  EXPECT_EQ(Text(f.group->title()), "Barva");
  EXPECT_EQ(Text(f.check->text()), "Zapnuto");
  EXPECT_EQ(Text(f.button->text()), "OK");
  EXPECT_EQ(Text(f.button->toolTip()), "Untranslatable hint");
  EXPECT_EQ(Text(f.combo->itemText(0)), "Červená");
  EXPECT_EQ(Text(f.combo->itemText(2)), "Modrá");
  EXPECT_EQ(f.combo->currentIndex(), 2);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(Text(f.popup->actions()[0]->text()), "Nápověda");
  EXPECT_EQ(Text(f.popup->actions()[1]->text()), "O programu...");
  FreeDictionary();
}

TEST(TranslateForm, TheMainFormKeepsItsCaptionAndTheRestIsTranslatedOnce) {
  App();
  LangFolders folders;
  folders.Put("Languages/Codes.csv", "cs,Czech\n");
  // A translation that is itself a key would change again on a second pass.
  folders.Put("Czech.csv", std::string(CzechRows) + "Otevřít,WRONG\n");
  CreateDictionary();
  Dictionary->SetLanguage(0);
  SampleForm f;
  // Has to be set before TranslateForm, which reads the name. "Options" has a row in the
  // dictionary, so an unchanged title comes from the name and not from a missing key.
  f.form.setObjectName("fMain");
  TranslateForm(f.form);
  EXPECT_EQ(Text(f.form.windowTitle()), "Options");
  EXPECT_EQ(Text(f.file->actions()[0]->text()), "Otevřít...");
  // The tool tip that Qt makes up from the text is no text of its own: it follows the new text.
  EXPECT_EQ(Text(f.file->actions()[0]->toolTip()), "Otevřít");
  EXPECT_EQ(Text(f.recent->actions()[0]->text()), "Zvuk");
  FreeDictionary();
}

TEST(TranslateForm, NothingChangesWithoutDictionaryOrLanguage) {
  App();
  LangFolders folders;
  folders.Put("Languages/Codes.csv", "cs,Czech\n");
  folders.Put("Czech.csv", CzechRows);
  {
    SampleForm f;
    TranslateForm(f.form);
    EXPECT_EQ(Text(f.form.windowTitle()), "Options");
  }
  CreateDictionary();
  SampleForm f;
  TranslateForm(f.form);  // "Default" is English
  EXPECT_EQ(Text(f.form.windowTitle()), "Options");
  // The "&" is still there, so an untranslated caption keeps its access key.
  EXPECT_EQ(Text(f.file->title()), "&File");
  EXPECT_EQ(Text(f.combo->itemText(0)), "Red");
  FreeDictionary();
}

TEST(TranslateForm, RegisteredClassesGoThroughTheirOwnCaption) {
  App();
  LangFolders folders;
  folders.Put("Languages/Codes.csv", "cs,Czech\n");
  folders.Put("Czech.csv", CzechRows);
  CreateDictionary();
  Dictionary->SetLanguage(0);
  // Stands for an owner-drawn control: its caption lives in its placeholder text.
  std::vector<std::string> set;
  // Registers how to read and how to write the caption of a class, here for QLineEdit, whose text
  // is otherwise left alone. The writer records what it is given.
  RegisterCaptionClass(
      QLineEdit::staticMetaObject, [](QObject& O) { return static_cast<QLineEdit&>(O).placeholderText().toStdString(); },
      [&](QObject& O, const std::string& T) {
        set.push_back(T);
        static_cast<QLineEdit&>(O).setPlaceholderText(QString::fromStdString(T));
      });
  SampleForm f;
  f.edit->setPlaceholderText("Name");
  TranslateForm(f.form);
  // One entry means that the caption was written exactly once, and with the translated text.
  EXPECT_EQ(set, std::vector<std::string>{"Název"});
  EXPECT_EQ(Text(f.edit->text()), "Sound");
  // The registration is not tied to this test, while the writer above refers to the local list.
  // Registering the class again puts functions in place that refer to nothing.
  RegisterCaptionClass(QLineEdit::staticMetaObject, [](QObject&) { return std::string(); }, [](QObject&, const std::string&) {});
  FreeDictionary();
}
