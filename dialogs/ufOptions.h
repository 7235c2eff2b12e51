// The generic options dialog: one row of controls per option of a table (label, the control of
// the option's style, a "..." editor where the style has one, a "<<" button back to the
// default). Input is checked as it is typed; Apply and OK store the changed values into the
// caller's array and report each changed option through OnChange; Cancel keeps what an earlier
// Apply stored.
#pragma once

#include <QPointer>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "dialogs/uModal.h"
#include "dialogs/uOptions.h"

class QComboBox;
class QFrame;
class TDButton;
class TDLabel;

// Called with the option's index once its value changed by Apply or OK (the caller's array
// already holds the new value), or when a vsButton option's button is clicked.
using TOptionChangeEvent = std::function<void(int Index)>;

// A named preset: one value per option of the table.
struct TOptionTemplate {
  std::string Name;
  std::vector<TParam> Params;
};

// Shows the dialog modally on Options and Params (the caller's live values); true when it
// closed with OK. Caption is translated.
bool ShowOptionsDialog(const std::string& Caption, std::span<const TOption> Options, std::span<TParam> Params,
                       TOptionChangeEvent OnChange, std::span<const TOptionTemplate> Templates = {});

// What the "..." of a colour option opens: the colour dialog (GetColor) unless a test puts
// another editor here; an empty one restores the dialog.
using TColorEditor = std::function<bool(const std::string& Caption, TColor& Color, TColor Default)>;
void SetColorEditor(TColorEditor Editor);

// A component name made of Name: only ASCII letters, digits and "_" kept, "N" in front when
// nothing is left or it begins with a digit.
std::string ControlName(const std::string& Name);

// How many columns the rows take: one per started 16 options, more while the rows would not fit
// (Rows >= MaxRows) and another column would. Rows receives the rows per column.
int OptionColumns(int Count, int MaxColumns, int MaxRows, int& Rows);

// A duration as the dialog shows it (regional style) and reads it back within the limits.
std::string OptionTimeText(std::int64_t Milliseconds);

// Buttons of a dialog's bottom row from the right: each 76 by 24 (scaled), a border apart and a
// border from the right and bottom edges; hidden buttons are skipped. The last one listed is the
// rightmost.
void ArrangeButtonRow(QWidget& Form, std::initializer_list<QWidget*> Buttons);

class TfOptions : public TDModalForm {
  Q_OBJECT

 public:
  TfOptions();
  ~TfOptions() override;

  QFrame* Bevel1 = nullptr;
  TDLabel* LabelTemplate = nullptr;
  QComboBox* ComboBoxTemplate = nullptr;
  QFrame* Bevel2 = nullptr;
  TDButton* ButtonOk = nullptr;
  TDButton* ButtonCancel = nullptr;
  TDButton* ButtonApply = nullptr;
  TDButton* DButton1 = nullptr;
  TDButton* DButton2 = nullptr;

  // The parts of one option's row; Control is the widget of its style.
  struct TOptionRow {
    TDLabel* Label = nullptr;
    QWidget* Control = nullptr;
    TDButton* ButtonEdit = nullptr;     // "..."
    TDButton* ButtonDefault = nullptr;  // "<<"
  };

  // Takes the table, the live values and the templates; then CreateOptionControls builds the rows.
  void SetOptions(std::span<const TOption> Options, std::span<TParam> Params, TOptionChangeEvent OnChange,
                  std::span<const TOptionTemplate> Templates);
  void CreateOptionControls();

  const TOptionRow& Row(int Index) const { return FRows[std::size_t(Index)]; }
  int OptionCount() const { return int(FOptions.size()); }
  int Columns() const { return FColumns; }
  int RowsPerColumn() const { return FRowsPerColumn; }
  bool Ready() const { return FReady; }

  void ShowValue(int Index, const TParam& Param);
  // Reads the control into Param (look and hint follow); true when Param changed.
  bool ReadControl(int Index, TParam& Param);
  bool AnyChanged();
  void UpdateApply();
  void ApplyChanges();
  void ControlChanged(int Index);
  // What the "..." of the option opens, on Param; true when a value was chosen.
  bool EditOption(int Index, TParam& Param);

  void ButtonApplyClick();
  void ButtonOkClick();
  void ButtonCancelClick();
  void ButtonDefaultClick(int Index);
  void ButtonEditClick(int Index);
  void ComboBoxTemplateChange();
  void LabelTemplateClick();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void ShowAll(std::span<const TParam> Params);
  void MarkInvalid(QWidget* Control, bool Invalid);
  void SetRowHint(int Index, const std::string& Hint);
  void ArrangeControls();
  TDButton* SmallButton(const std::string& Name, const std::string& Caption);
  void RWOptions(bool Save);

  std::span<const TOption> FOptions;
  std::span<TParam> FParams;
  std::vector<TOptionTemplate> FTemplates;
  TOptionChangeEvent FOnChange;
  std::vector<TOptionRow> FRows;
  std::string FHintPrefix;
  int FColumns = 1, FRowsPerColumn = 0;
  bool FReady = false;
  bool FRegistered = false;
};
