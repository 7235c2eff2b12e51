/*
 * Lets the user edit a borrowed text filter while the window is open. Widget signals go straight
 * to the filter, except during construction, when FFilter is still null and the options file fills
 * the widgets; FormShow then sends the whole state across. OK, Cancel and Escape all end in
 * closeEvent, which saves the options, resets the filter and calls OnClosed. ShowFindDialog owns
 * the dialog: it waits in a local event loop until OnClosed ends it, then deletes the dialog.
 */
#include "dialogs/fFind.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "controls/uDButton.h"
#include "storage/uDIniFile.h"

std::function<void(TfFindDialog& Dialog)> FindDialogTestHook;

namespace {

// Set by ShowFindDialog before the dialog is used and cleared when it is destroyed; a non-null
// value is what stops a second dialog from being made.
TfFindDialog* OpenDialog = nullptr;

// The Qt widgets as the options file reads and writes them.
class TComboBoxRW final : public TRWComboBoxControl {
 public:
  // Borrows the combo box; RWFindOptions makes one on the stack for a single read or write.
  explicit TComboBoxRW(QComboBox& Box) : FBox(Box) {}
  std::string Name() const override { return FBox.objectName().toStdString(); }
  bool IsDropDownList() const override { return !FBox.isEditable(); }
  int ItemIndex() const override { return FBox.currentIndex(); }
  void SetItemIndex(int Index) override { FBox.setCurrentIndex(Index); }
  std::string Text() const override { return FBox.currentText().toStdString(); }
  void SetText(const std::string& Text) override { FBox.setEditText(QString::fromStdString(Text)); }
  // Blocking the box's signals silences editTextChanged too, so text set meanwhile does not run
  // cbPatternChange.
  void SetChangeEventEnabled(bool Enabled) override { FBox.blockSignals(!Enabled); }

 private:
  QComboBox& FBox;
};

class TCheckBoxRW final : public TRWCheckBoxControl {
 public:
  explicit TCheckBoxRW(QCheckBox& Box) : FBox(Box) {}
  std::string Name() const override { return FBox.objectName().toStdString(); }
  bool Checked() const override { return FBox.isChecked(); }
  void SetChecked(bool Checked) override { FBox.setChecked(Checked); }

 private:
  QCheckBox& FBox;
};

QCheckBox* MakeCheckBox(QWidget* Parent, const char* Name, const char* Caption, bool Checked, int Top) {
  auto* box = new QCheckBox(QString::fromUtf8(Caption), Parent);
  box->setObjectName(Name);
  box->setChecked(Checked);
  box->setGeometry(ScaleToDPI(8), ScaleToDPI(Top), ScaleToDPI(228), ScaleToDPI(17));
  return box;
}

}  // namespace

TfFindDialog::TfFindDialog(QWidget* Parent) : TDForm("fFindDialog", Parent) {
  SetCaption("Find Text");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  FSizeable = false;
  setFixedSize(ScaleToDPI(244), ScaleToDPI(196));

  LabelText = new QLabel("&Text to find:", this);
  LabelText->setObjectName("LabelText");
  LabelText->setToolTip("Pattern");
  LabelText->setGeometry(ScaleToDPI(8), ScaleToDPI(8), ScaleToDPI(228), ScaleToDPI(16));
  cbPattern = new QComboBox(this);
  cbPattern->setObjectName("cbPattern");
  cbPattern->setEditable(true);
  cbPattern->setGeometry(ScaleToDPI(8), ScaleToDPI(26), ScaleToDPI(228), ScaleToDPI(22));
  LabelText->setBuddy(cbPattern);
  cbIgnoreCaseSensitive = MakeCheckBox(this, "cbIgnoreCaseSensitive", "Ignore &Case Sensitive", true, 56);
  cbIgnoreDiacriticMarks = MakeCheckBox(this, "cbIgnoreDiacriticMarks", "Ignore &Diacritic Marks", true, 76);
  cbWholeWordsOnly = MakeCheckBox(this, "cbWholeWordsOnly", "&Whole Words Only", false, 96);
  // The user cannot toggle this switch, but its stored state is still read, passed to the filter
  // by FormShow and written back.
  cbWholeWordsOnly->setEnabled(false);
  cbInteligentMode = MakeCheckBox(this, "cbInteligentMode", "&Intelligent Mode", true, 116);
  cbInteligentMode->setToolTip("\"This is my pen\" can be found with the pattern \"t i m p\"");
  Bevel = new QFrame(this);
  Bevel->setObjectName("Bevel");
  Bevel->setFrameShape(QFrame::HLine);
  Bevel->setFrameShadow(QFrame::Sunken);
  Bevel->setGeometry(ScaleToDPI(8), ScaleToDPI(142), ScaleToDPI(228), ScaleToDPI(2));
  ButtonOk = new TDButton("ButtonOk", "&OK", this);
  ButtonOk->SetDefault(true);
  ButtonOk->setGeometry(ScaleToDPI(76), ScaleToDPI(160), ScaleToDPI(76), ScaleToDPI(24));
  ButtonCancel = new TDButton("ButtonCancel", "&Cancel", this);
  ButtonCancel->SetCancel(true);
  ButtonCancel->setGeometry(ScaleToDPI(160), ScaleToDPI(160), ScaleToDPI(76), ScaleToDPI(24));

  connect(cbPattern, &QComboBox::editTextChanged, this, [this] { cbPatternChange(); });
  connect(cbIgnoreCaseSensitive, &QCheckBox::toggled, this, [this](bool On) {
    if (FFilter != nullptr) FFilter->SetIgnoreCase(On);
  });
  connect(cbIgnoreDiacriticMarks, &QCheckBox::toggled, this, [this](bool On) {
    if (FFilter != nullptr) FFilter->SetIgnoreDiacritics(On);
  });
  connect(cbWholeWordsOnly, &QCheckBox::toggled, this, [this](bool On) {
    if (FFilter != nullptr) FFilter->SetWholeWords(On);
  });
  connect(cbInteligentMode, &QCheckBox::toggled, this, [this](bool On) {
    if (FFilter != nullptr) FFilter->SetIntelligent(On);
  });
  // Both buttons just close: the filter has followed each edit already, and closeEvent does the
  // same work for either.
  ButtonOk->OnClick = [this](TDButton*) { close(); };
  ButtonCancel->OnClick = [this](TDButton*) { close(); };
  // Comes after the widgets are made, because it works through their pointers. Switches that
  // change here reach no filter yet, FFilter being null.
  RWFindOptions(false);
  FinishCreate();
}

TfFindDialog::~TfFindDialog() {
  if (OpenDialog == this) OpenDialog = nullptr;
}

void TfFindDialog::cbPatternChange() {
  if (FFilter != nullptr) FFilter->SetPattern(cbPattern->currentText().toStdString());
}

// Runs from showEvent, and directly from ShowFindDialog when a test hook is set, since that path
// does not call show().
void TfFindDialog::FormShow() {
  // The stored switches reach the filter as they are, whether or not they differ from it.
  if (FFilter != nullptr) {
    FFilter->SetIgnoreCase(cbIgnoreCaseSensitive->isChecked());
    FFilter->SetIgnoreDiacritics(cbIgnoreDiacriticMarks->isChecked());
    FFilter->SetWholeWords(cbWholeWordsOnly->isChecked());
    FFilter->SetIntelligent(cbInteligentMode->isChecked());
  }
  cbPatternChange();
}

void TfFindDialog::showEvent(QShowEvent* Event) {
  TDForm::showEvent(Event);
  FormShow();
  cbPattern->setFocus();
}

void TfFindDialog::resizeEvent(QResizeEvent* Event) {
  TDForm::resizeEvent(Event);
  FitComboBox(*cbPattern);
}

void TfFindDialog::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  TDForm::keyPressEvent(Event);
}

void TfFindDialog::closeEvent(QCloseEvent* Event) {
  if (!FClosed) {
    // Set before the work, so a further close event neither saves the options again nor resets the
    // filter twice.
    FClosed = true;
    RWFindOptions(true);
    if (FFilter != nullptr) FFilter->Reset();
    if (OnClosed) OnClosed();
  }
  TDForm::closeEvent(Event);
}

// The pattern and the switches go to the main options, the window position to the local ones.
// Either file may be absent, and its part is then skipped.
void TfFindDialog::RWFindOptions(bool Save) {
  if (MainIni != nullptr) {
    const std::string section = "Options";
    TComboBoxRW pattern(*cbPattern);
    MainIni->RWComboBox(section, pattern, Save);
    for (QCheckBox* box : {cbIgnoreCaseSensitive, cbIgnoreDiacriticMarks, cbWholeWordsOnly, cbInteligentMode}) {
      TCheckBoxRW rw(*box);
      MainIni->RWCheckBox(section, rw, Save);
    }
  }
  if (LocalIni != nullptr) RWFormPos(*LocalIni, *this, Save);
}

TfFindDialog* FindDialog() { return OpenDialog; }

// Returns after the dialog has closed, so Filter must live that long. A call while one is open
// only brings it to the front; that dialog keeps the filter it was given.
void ShowFindDialog(TTextFilter& Filter) {
  if (OpenDialog != nullptr) {
    OpenDialog->raise();
    OpenDialog->activateWindow();
    return;
  }
  auto* dialog = new TfFindDialog();
  OpenDialog = dialog;
  // Must be set before the dialog is shown, because FormShow fills the filter from the widgets.
  dialog->FFilter = &Filter;
  QEventLoop loop;
  // Quitting only marks the loop to end, so closeEvent finishes on a live dialog before the delete
  // below.
  dialog->OnClosed = [&loop] { loop.quit(); };
  dialog->setWindowModality(Qt::ApplicationModal);
  if (FindDialogTestHook) {
    dialog->FormShow();
    FindDialogTestHook(*dialog);
    if (dialog->isVisible() || OpenDialog == dialog) dialog->close();
  } else {
    dialog->show();
    // Without a display nobody could close it: it closes at once.
    const QString platform = QGuiApplication::platformName();
    // The close must not be followed by exec: a quit sent to a loop that is not running yet is
    // lost, and the wait would not end.
    if (platform == "offscreen" || platform == "minimal")
      dialog->close();
    else
      loop.exec();
  }
  dialog->OnClosed = nullptr;
  OpenDialog = nullptr;
  delete dialog;
}

void UseFindDialog() {
  ViewFindHook = [](std::unique_ptr<TRowFilter>& Filter, std::function<void()> OnChange) {
    // A text filter already in place is kept; a missing filter or one of another kind is replaced,
    // which makes the static_cast below valid.
    if (!Filter || dynamic_cast<TTextFilter*>(Filter.get()) == nullptr) Filter = std::make_unique<TTextFilter>();
    // Connected before the dialog opens, so the changes FormShow makes to the filter are reported
    // as well.
    Filter->OnChange = std::move(OnChange);
    ShowFindDialog(static_cast<TTextFilter&>(*Filter));
  };
}
