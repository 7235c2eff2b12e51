// The find dialog: a small stay-on-top window in which the user edits a text filter. Every
// keystroke and every switch changes the filter at once, so a grid narrows while the user
// types; closing the dialog (OK, Cancel, Escape) resets the filter. The pattern and the
// switches survive between openings in the main options file.
#pragma once

#include <functional>

#include "controls/uDForm.h"
#include "dialogs/uTextFilter.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class TDButton;

class TfFindDialog : public TDForm {
  Q_OBJECT

 public:
  explicit TfFindDialog(QWidget* Parent = nullptr);
  ~TfFindDialog() override;

  // The filter edited; borrowed. Nothing changes while it is null.
  TTextFilter* FFilter = nullptr;
  // Called once the dialog has closed.
  std::function<void()> OnClosed;

  QLabel* LabelText;
  QComboBox* cbPattern;
  QCheckBox* cbIgnoreCaseSensitive;
  QCheckBox* cbIgnoreDiacriticMarks;
  QCheckBox* cbWholeWordsOnly;
  QCheckBox* cbInteligentMode;
  QFrame* Bevel;
  TDButton* ButtonOk;
  TDButton* ButtonCancel;

  // Passes the standing pattern on to the filter, as showing the dialog does.
  void FormShow();
  void RWFindOptions(bool Save);

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void cbPatternChange();
  bool FClosed = false;
};

// Opens the find dialog modally on Filter and frees it when it closes; at most one exists.
void ShowFindDialog(TTextFilter& Filter);
// The dialog while it is open, else null.
TfFindDialog* FindDialog();
// Tests drive the dialog themselves: while set, ShowFindDialog hands the shown dialog to the
// hook instead of waiting; it must close the dialog before returning.
extern std::function<void(TfFindDialog& Dialog)> FindDialogTestHook;
// Gives every grid view's Ctrl+F this dialog over a text filter.
void UseFindDialog();
