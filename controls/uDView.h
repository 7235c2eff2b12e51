// A virtual list view on the image control: a grid of columns whose cells it never stores. The
// owner gives the row count and answers, cell by cell, what text (or value) a cell holds; the
// view paints the visible part, selects rows by mouse and keyboard, sorts by several columns
// (header clicks), resizes and reorders columns, searches by typing, filters (Ctrl+F) and copies
// the selection (Ctrl+C). Widths, order and sort keys are kept per control in an options file.
//
// Everything positional is in bitmap pixels; "position" is a visible position (after filter and
// sort), "row" a row index of the owner's data, "column" a column index, "display position" the
// place a column is shown at.
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "controls/uDImage.h"
#include "graphics/uText.h"

// The widest a stored column may be, in pixels at zoom 1: wider ones could not be scrolled to.
constexpr int MaxColumnWidth = 10000;

struct TColumn {
  std::string Caption = "<Empty>";
  int Width = 64;  // pixels at zoom 1; 0 = the control's width / column count
  int AutoWidth = 3;
  int RealWidth = 0;
  std::uint8_t Alignment = haLeft;
  bool Sortable = true;
  bool HasData = true;
  bool OwnDraw = false;
};

// A typed cell value: the kind decides how the column sorts. Booleans and 32-bit integers
// compare as 32-bit integers, doubles (also dates) as reals, 64-bit integers as such, strings
// by the collation of the sort language.
using TCellValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string>;
std::string CellValueToStr(const TCellValue& Value);

// What the view asks of its filter (the find dialog's text filter is one).
class TRowFilter {
 public:
  virtual ~TRowFilter() = default;
  virtual bool IsEmpty() const = 0;
  virtual bool Matches(const std::string& Text) const = 0;
  // Matching in two steps, so that a view can keep its cells' prepared texts while the user
  // types: Matches(T) is MatchesPrepared(Prepare(T)). PrepareStamp changes whenever Prepare
  // would give other texts.
  virtual std::uint64_t PrepareStamp() const { return 0; }
  virtual void Prepare(std::string_view Text, std::string& Out) const { Out.assign(Text); }
  virtual bool MatchesPrepared(std::string_view Prepared) const { return Matches(std::string(Prepared)); }
  // Whether one of a row's prepared cell texts matches: cell i lies at Texts + Starts[i] and is
  // followed by a zero byte, which Starts[i + 1] - Starts[i] counts; Starts[Count] ends the row.
  virtual bool MatchesPreparedRow(const char* Texts, const std::size_t* Starts, std::size_t Count) const {
    for (std::size_t i = 0; i < Count; ++i)
      if (MatchesPrepared(std::string_view(Texts + Starts[i], Starts[i + 1] - Starts[i] - 1))) return true;
    return false;
  }
  // Called after every change of the filter.
  std::function<void()> OnChange;
};
// Ctrl+F: creates Filter when it is null, sets its change event to OnChange and opens the find
// dialog on it. Installed by the find dialog's module (UseFindDialog, which the frame calls at
// the start); Ctrl+F does nothing while it is unset.
using TViewFindHook = void (*)(std::unique_ptr<TRowFilter>& Filter, std::function<void()> OnChange);
extern TViewFindHook ViewFindHook;

// The language whose collation text columns sort by: the interface language's code ("cs"), or
// "en" while the interface is English.
std::string SortLanguage();

enum THitKind : std::uint8_t { hkNothing, hkCell, hkHeader, hkColumnEdge };

class TDView : public TDImage {
  Q_OBJECT

 public:
  using TOnGetRowCount = std::function<int(TDView* Sender)>;
  using TOnGetData = std::function<void(TDView* Sender, std::string& Data, int ColIndex, int RowIndex, const TRect& Rect)>;
  using TOnGetDataEx =
      std::function<void(TDView* Sender, TCellValue& Data, int ColIndex, int RowIndex, const TRect& Rect)>;
  using TLVColumnClickEvent = std::function<void(TDView* Sender, const TColumn& Column)>;
  using TOnCellClick = std::function<void(TDView* Sender, int ColumnPos, int RowPos, Qt::KeyboardModifiers Shift)>;
  using TNotifyEvent = std::function<void(TDView* Sender)>;

  explicit TDView(QWidget* Parent = nullptr);
  ~TDView() override;

  TOnGetRowCount OnGetRowCount;
  TOnGetData OnGetData;
  TOnGetDataEx OnGetDataEx;
  TLVColumnClickEvent OnColumnClick;
  TOnCellClick OnCellClick;
  // Also fired by Enter.
  TNotifyEvent OnDblClick;

  // --- Columns ---
  int ColumnCount() const { return int(FColumns.size()); }
  void SetColumnCount(int N);
  void AddColumn(const std::string& Caption, int Width, bool OwnDraw = false, bool Sortable = true,
                 std::uint8_t Alignment = haLeft);
  void SetColumn(int Index, const std::string& Caption, int Width, bool OwnDraw, bool Sortable,
                 std::uint8_t Alignment);
  TColumn& Column(int Index) { return FColumns[std::size_t(Index)]; }
  const std::vector<int>& ColumnOrder() const { return FColumnOrder; }
  // Moves the column at display position From to display position To.
  void MoveColumn(int From, int To);

  // --- Rows ---
  int RowCount() const { return FRowCount; }
  void SetRowCount(int N);
  int VisibleRowCount() const { return FVisibleRowCount; }
  // The row index at each visible position; an OnColumnClick handler reorders the first
  // VisibleRowCount entries itself.
  std::vector<int>& RowOrder() { return FRowOrder; }
  int IndexOfRow(int Row) const;
  bool Selected(int Row) const { return Row >= 0 && Row < int(FSelected.size()) && FSelected[std::size_t(Row)]; }
  int SelectedCount() const;
  int FocusedRow() const { return FFocusedRow; }
  int FocusedColumn() const { return FFocusedColumn; }
  int RowHeight() const { return FRowHeight; }
  int NeededHeight() const;
  void DataChanged();
  void UpdateRows();
  void UpdateColumnVisibility();
  void UpdateColumnWidths();

  // --- Sorting ---
  const std::vector<int>& SortBy() const { return FSortBy; }
  const std::vector<bool>& SortBySwap() const { return FSortBySwap; }
  void SetSort(const std::vector<int>& Columns, const std::vector<bool>& Descending);
  int SortColumn() const { return FSortColumn; }
  // A header click on the column at display position Pos, as the mouse does it.
  void HeaderClick(int Pos, bool Ctrl);

  // --- Selection and search ---
  void SelectCell(int Column, int Position, Qt::KeyboardModifiers Shift);
  void SelectAll();
  void DeselectAll();
  void CopyToClipboard();
  const std::string& SearchText() const { return FSearchText; }
  // One typed character of the incremental search, typed at Time; after a pause of SearchPause
  // the search text starts afresh. Without a focused column it searches the first shown one.
  using TSearchClock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds SearchPause{1000};
  void SearchKey(const std::string& Char, TSearchClock::time_point Time = TSearchClock::now());

  // --- Filter ---
  TRowFilter* Filter() const { return FFilter.get(); }
  void SetFilter(std::unique_ptr<TRowFilter> Filter);
  void ShowFind();

  // --- Hit testing (bitmap pixels) ---
  struct THit {
    THitKind Kind = hkNothing;
    int ColumnPos = -1;  // display position
    int RowPos = -1;     // visible position
  };
  THit HitTestCell(int X, int Y) const;
  // The display position whose right edge lies within 4 pixels of X (the nearest), or -1.
  int ColumnEdgeAt(int X) const;
  // Content x of the left edge of a display position.
  int ColumnLeft(int Pos) const;
  THitKind HitKind() const { return FHit.Kind; }
  bool ResizingColumn() const { return FResizeColumn >= 0; }
  int HotRow() const { return FHotRow; }

  // Both the grid's and the image control's settings, section ControlSectionName.
  void RWOptions(TDIniFile& IniFile, bool Save);

  void AssignZoom(double Value) override;
  void ScrollPage(int Direction) override;
  void ScrollLine(int Direction) override;

  // Cells asked for by the last paint, for tests and benchmarks.
  std::uint64_t CellsFetched() const { return FCellsFetched; }
  // The text of a cell as sorting, searching and copying see it.
  std::string CellText(int ColIndex, int RowIndex);

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  bool event(QEvent* Event) override;

 private:
  void UpdateMetrics();
  void UpdateArea();
  void DrawGrid();
  TCellValue CellValue(int ColIndex, int RowIndex);
  std::string PaintText(int ColIndex, int RowIndex, const TRect& Rect);
  void SortPass(int Column, bool Descending);
  void SortAllRows();
  void PrepareFilterTexts(const std::vector<int>* Order, std::uint64_t OrderId);
  // The data or the sort keys changed: the kept sorted order and prepared texts are old.
  void ForgetRows();
  int WholeRowsInView() const;
  void MoveFocus(int Position, Qt::KeyboardModifiers Shift);
  void ScrollPositionIntoView(int Column, int Position);
  bool ScrollLockOn() const;

  std::vector<TColumn> FColumns;
  std::vector<int> FColumnOrder;
  int FRowCount = 0, FVisibleRowCount = 0;
  std::vector<int> FRowOrder;
  std::vector<char> FSelected;
  int FFocusedRow = -1, FFocusedColumn = -1, FAnchor = -1;
  int FHotRow = -1, FHotColumn = -1;
  int FRowHeight = 1;
  double FAppliedScale = 0;
  TFont FViewFont;
  std::vector<int> FSortBy;
  std::vector<bool> FSortBySwap;
  int FSortColumn = -1;
  THit FHit;
  // Mouse state: the header pressed (display position), press point, column being resized.
  int FPressColumn = -1, FPressX = 0, FPressY = 0;
  bool FDraggedFar = false;
  int FResizeColumn = -1, FResizeOffset = 0, FResizeWidthBefore = 0;
  std::string FSearchText, FLastKey;
  TSearchClock::time_point FLastKeyTime{};
  std::unique_ptr<TRowFilter> FFilter;
  // All rows in sort order, kept while the data and the keys stay, so that filtering walks it
  // instead of sorting what it keeps again.
  std::vector<int> FSortedRows;
  bool FSortedValid = false;
  std::uint64_t FSortGeneration = 0;
  std::string FSortedLanguage;
  // The filter's prepared text of every cell, row after row in the order filtering walks them
  // (columns by index, each text followed by a zero byte), kept while the data, that order and
  // the filter's preparation stay, so that a keystroke only compares, front to back.
  std::string FPreparedTexts;
  std::vector<std::size_t> FPreparedStart;
  std::uint64_t FPreparedStamp = 0, FPreparedOrder = 0;
  bool FPreparedValid = false;
  std::string FHint;
  std::uint64_t FCellsFetched = 0;
};
