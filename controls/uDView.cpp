/*
 * Paints a table into the image control's bitmap and handles its sorting, filtering, selection,
 * column layout and input. Cells are asked from the owner's events and not stored, apart from the
 * texts prepared for the filter. FRowOrder maps a shown position to the owner's row, and
 * FColumnOrder a display position to a column; selection flags and the focused row go by row, the
 * anchor and the focused column by position. UpdateRows sorts the rows and then filters them,
 * UpdateArea sizes the scrolled content to the result, and DrawGrid runs as the control's OnFill.
 */
#include "controls/uDView.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPalette>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>

#include "common/uMsg.h"
#include "graphics/uColor.h"
#include "graphics/uDrawStyle.h"
#include "graphics/uMath.h"
#include "lang/uDictionary.h"
#include "platform/pScrollLock.h"

TViewFindHook ViewFindHook = nullptr;

// --- Collation ------------------------------------------------------------------------------

namespace {

std::string CollatorLanguage;
std::unique_ptr<QCollator> Collator;

// The collator of the interface language; made again when the language changed.
QCollator& SortCollator() {
  const std::string language = SortLanguage();
  if (!Collator || language != CollatorLanguage) {
    CollatorLanguage = language;
    Collator = std::make_unique<QCollator>(QLocale(QString::fromStdString(language)));
    // Text stays text: "10" sorts before "9"; a number column gives typed values instead.
    Collator->setNumericMode(false);
    Collator->setCaseSensitivity(Qt::CaseInsensitive);
  }
  return *Collator;
}

constexpr int EdgeGrip = 4;        // pixels either side of a column edge
constexpr int ClickSlop = 3;       // a header press moved less than this is a click
constexpr int ScrollIntoViewMargin = 24;

// Logs an exception of an owner's event; the caller goes on with an empty value.
template <class F>
bool Guarded(F&& Call) {
  try {
    Call();
    return true;
  } catch (const std::exception& E) {
    LogException(E, "TDView");
  } catch (...) {
    LogException("Unknown exception", "TDView");
  }
  // The caller learns that the event threw, because a value it had half filled must be thrown
  // away.
  return false;
}

// Upper case for prefix comparison: ASCII directly, anything else through the locale.
std::string UpperText(const std::string& S) {
  // ASCII skips the conversion to QString and back, which counts when SearchKey goes through many
  // rows for one key press.
  if (std::all_of(S.begin(), S.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string r = S;
    for (char& c : r)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
  }
  return QLocale().toUpper(QString::fromUtf8(S.data(), qsizetype(S.size()))).toStdString();
}

TColor PaletteColor(const QPalette& Palette, QPalette::ColorGroup Group, QPalette::ColorRole Role) {
  const QColor c = Palette.color(Group, Role);
  // Red is in the low byte: red 255, green 128 and blue 0 give 0x0080FF.
  return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

}  // namespace

// Not the system's locale: a C locale sorts raw bytes ("good" after "Zebra"), and the texts are
// the interface's.
std::string SortLanguage() {
  const TLanguage* language = Dictionary != nullptr ? Dictionary->CurrentLanguage() : nullptr;
  return language != nullptr && !language->Code.empty() ? language->Code : std::string("en");
}

std::string CellValueToStr(const TCellValue& Value) {
  struct {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool V) const { return V ? "True" : "False"; }
    std::string operator()(std::int32_t V) const { return std::to_string(V); }
    std::string operator()(std::int64_t V) const { return std::to_string(V); }
    // Fifteen significant digits hide the binary tail: 0.1 + 0.2 shows as 0.3.
    std::string operator()(double V) const { return QString::number(V, 'g', 15).toStdString(); }
    std::string operator()(const std::string& V) const { return V; }
  } visitor;
  return std::visit(visitor, Value);
}

// --- Creation and columns -------------------------------------------------------------------

TDView::TDView(QWidget* Parent) : TDImage(Parent) {
  EnableZoom = true;
  // The font has to be set before UpdateMetrics measures it for the row height.
  SetMessageFont(Font);
  OnFill = [this](TDImage*) { DrawGrid(); };
  UpdateMetrics();
}

TDView::~TDView() = default;

void TDView::SetColumnCount(int N) {
  N = std::max(0, N);
  const int old = ColumnCount();
  FColumns.resize(std::size_t(N));
  if (N > old) {
    for (int i = old; i < N; ++i) FColumnOrder.push_back(i);
  } else {
    // Display positions of columns that went away are dropped.
    std::erase_if(FColumnOrder, [N](int c) { return c >= N; });
    // FSortBy and FSortBySwap are parallel, so a key and its direction go together. k stays put
    // after an erase, as the next key has moved into the free place.
    for (std::size_t k = 0; k < FSortBy.size();) {
      if (FSortBy[k] >= N) {
        FSortBy.erase(FSortBy.begin() + std::ptrdiff_t(k));
        FSortBySwap.erase(FSortBySwap.begin() + std::ptrdiff_t(k));
      } else {
        ++k;
      }
    }
    if (FFocusedColumn >= N) FFocusedColumn = -1;
  }
  // Prepared texts are found by row times column count, and the cached order may rest on a removed
  // column, so neither outlives a new count.
  ForgetRows();
  UpdateColumnWidths();
}

void TDView::SetColumn(int Index, const std::string& Caption, int Width, bool OwnDraw, bool Sortable,
                       std::uint8_t Alignment) {
  if (Index < 0 || Index >= ColumnCount()) return;
  TColumn& c = FColumns[std::size_t(Index)];
  c.Caption = Caption;
  c.Width = Width;
  c.OwnDraw = OwnDraw;
  c.Sortable = Sortable;
  c.Alignment = Alignment;
  c.RealWidth = 0;
  UpdateColumnWidths();
}

void TDView::AddColumn(const std::string& Caption, int Width, bool OwnDraw, bool Sortable, std::uint8_t Alignment) {
  SetColumnCount(ColumnCount() + 1);
  SetColumn(ColumnCount() - 1, Caption, Width, OwnDraw, Sortable, Alignment);
}

// From and To are display positions, and To is where the column ends up, as it is taken out before
// it is put back: moving 0 to 2 in {0, 1, 2, 3} gives {1, 2, 3} and then {1, 2, 0, 3}.
void TDView::MoveColumn(int From, int To) {
  const int n = int(FColumnOrder.size());
  if (From < 0 || To < 0 || From >= n || To >= n || From == To) return;
  const int column = FColumnOrder[std::size_t(From)];
  FColumnOrder.erase(FColumnOrder.begin() + From);
  FColumnOrder.insert(FColumnOrder.begin() + To, column);
  if (FFocusedColumn == From) FFocusedColumn = To;
  UpdateArea();
  Invalidate();
}

// --- Metrics --------------------------------------------------------------------------------

void TDView::UpdateMetrics() {
  // Sizes are worked out in bitmap pixels, that is with zoom and pixel ratio applied. The scale is
  // remembered so that AssignZoom and DrawGrid can tell when font, row height and column widths
  // are out of date.
  const double scale = Zoom() * PixelRatio();
  FAppliedScale = scale;
  FViewFont = Font;
  FViewFont.Height = RoundReal(Font.Height * scale);
  // A very small zoom can round the height to 0; it becomes 1 with the sign of the unscaled
  // height.
  if (FViewFont.Height == 0) FViewFont.Height = Font.Height < 0 ? -1 : 1;
  FViewFont.PixelsPerInch = RoundReal(Font.PixelsPerInch * PixelRatio());
  TCanvas& canvas = Canvas();
  canvas.Font = FViewFont;
  FRowHeight = std::max(1, canvas.TextHeight("W") + RoundReal(5 * PixelRatio()));
  UpdateColumnWidths();
}

void TDView::AssignZoom(double Value) {
  TDImage::AssignZoom(Value);
  if (Zoom() * PixelRatio() != FAppliedScale) UpdateMetrics();
}

void TDView::UpdateColumnWidths() {
  const double scale = Zoom() * PixelRatio();
  const int count = std::max(1, ColumnCount());
  for (TColumn& c : FColumns) {
    // Width 0 takes an equal share of the control: 4 columns in 800 pixels get 200 each, which is
    // 300 in the bitmap at a scale of 1.5. Hidden columns count in the division too.
    const double real = (c.Width == 0 ? double(width()) / count : std::min(c.Width, MaxColumnWidth)) * scale;
    c.RealWidth = RoundReal(std::min(real, double(MaxColumnWidth) * 16));
  }
  UpdateArea();
}

// The content in bitmap pixels, given to the image control in its unzoomed units.
void TDView::UpdateArea() {
  int contentWidth = 0;
  for (int c : FColumnOrder)
    if (FColumns[std::size_t(c)].HasData) contentWidth += FColumns[std::size_t(c)].RealWidth;
  // The extra row is the header. The product is 64-bit, since many rows at a high zoom can pass
  // the range of int.
  const std::int64_t contentHeight = (std::int64_t(FVisibleRowCount) + 1) * FRowHeight;
  const double zoom = Zoom() > 0 ? Zoom() : 1;
  // TDImage takes unzoomed units, so the zoom is divided out: 900 bitmap pixels at zoom 1.5 make
  // an area 600 wide, with 599 as its last coordinate.
  const int areaWidth = std::max(1, RoundReal(contentWidth / zoom));
  const int areaHeight = int(std::clamp<std::int64_t>(std::llround(double(contentHeight) / zoom), 1, INT32_MAX - 1));
  SetArea({0, 0, areaWidth - 1, areaHeight - 1});
}

int TDView::NeededHeight() const { return (FRowCount + 1) * FRowHeight + ScrollBarHeight() + 2; }

// The header takes one row of the height: 210 pixels with rows of 20 hold (210 - 20) / 20 = 9
// whole rows. The minimum of 1 lets a page step move the view even in a tiny window.
int TDView::WholeRowsInView() const { return std::max(1, (VisibleHeight() - FRowHeight) / std::max(1, FRowHeight)); }

void TDView::ScrollPage(int Direction) { SetOffset(OffsetX(), OffsetY() + Direction * WholeRowsInView() * FRowHeight); }
void TDView::ScrollLine(int Direction) { SetOffset(OffsetX(), OffsetY() + Direction * FRowHeight); }

// --- Data -----------------------------------------------------------------------------------

void TDView::SetRowCount(int N) {
  N = std::max(0, N);
  if (N == FRowCount) return;
  ForgetRows();
  // Rows that stay keep their flag, and added rows start unselected.
  FSelected.resize(std::size_t(N), 0);
  FRowCount = FVisibleRowCount = N;
  FRowOrder.resize(std::size_t(N));
  std::iota(FRowOrder.begin(), FRowOrder.end(), 0);
  if (FFocusedRow >= N) FFocusedRow = -1;
  if (FAnchor >= N) FAnchor = -1;
  UpdateRows();
  UpdateArea();
  Invalidate();
}

// A linear search. A row that the filter hides gives -1 as well, which the key handling treats
// like no focused row.
int TDView::IndexOfRow(int Row) const {
  for (int p = 0; p < FVisibleRowCount; ++p)
    if (FRowOrder[std::size_t(p)] == Row) return p;
  return -1;
}

// Counts the value 1, so a flag must be exactly 0 or 1. Selected rows that the filter hides are
// included.
int TDView::SelectedCount() const { return int(std::count(FSelected.begin(), FSelected.end(), 1)); }

// OnGetData takes precedence when both events are set. The rectangle passed is empty because
// nothing is being painted; PaintText passes the cell's own.
TCellValue TDView::CellValue(int ColIndex, int RowIndex) {
  TCellValue value;
  if (OnGetData) {
    std::string text;
    if (Guarded([&] { OnGetData(this, text, ColIndex, RowIndex, TRect{}); })) value = std::move(text);
  } else if (OnGetDataEx) {
    // The event may have written a value before it threw, so the value is emptied again.
    if (!Guarded([&] { OnGetDataEx(this, value, ColIndex, RowIndex, TRect{}); })) value = std::monostate{};
  }
  return value;
}

std::string TDView::CellText(int ColIndex, int RowIndex) {
  if (OnGetData) {
    std::string text;
    if (!Guarded([&] { OnGetData(this, text, ColIndex, RowIndex, TRect{}); })) text.clear();
    return text;
  }
  return CellValueToStr(CellValue(ColIndex, RowIndex));
}

std::string TDView::PaintText(int ColIndex, int RowIndex, const TRect& Rect) {
  ++FCellsFetched;
  if (ColIndex < 0 || ColIndex >= ColumnCount() || RowIndex < 0 || RowIndex >= FRowCount) return {};
  std::string text;
  if (OnGetData) {
    if (!Guarded([&] { OnGetData(this, text, ColIndex, RowIndex, Rect); })) text.clear();
  } else if (OnGetDataEx) {
    TCellValue value;
    if (Guarded([&] { OnGetDataEx(this, value, ColIndex, RowIndex, Rect); })) text = CellValueToStr(value);
  }
  return text;
}

// Marks both caches as stale and frees nothing; UpdateRows rebuilds what the current sort and
// filter need.
void TDView::ForgetRows() {
  FSortedValid = false;
  FPreparedValid = false;
}

void TDView::DataChanged() {
  ForgetRows();
  UpdateRows();
  UpdateColumnVisibility();
  UpdateColumnWidths();
  Invalidate();
}

// Takes over the owner's row count, then hides columns whose cells are all empty. The scan of a
// column stops at its first text, so an empty column costs a call for each row. Without rows or a
// data event the columns stay shown, which keeps the headers in view.
void TDView::UpdateColumnVisibility() {
  if (OnGetRowCount) {
    int n = FRowCount;
    if (Guarded([&] { n = OnGetRowCount(this); })) SetRowCount(n);
  }
  const bool hasEvent = OnGetData || OnGetDataEx;
  for (int c = 0; c < ColumnCount(); ++c) {
    TColumn& column = FColumns[std::size_t(c)];
    if (!hasEvent || FRowCount == 0) {
      column.HasData = true;
      continue;
    }
    column.HasData = false;
    for (int r = 0; r < FRowCount && !column.HasData; ++r) column.HasData = !CellText(c, r).empty();
  }
  UpdateArea();
}

void TDView::UpdateRows() {
  if (FRowCount == 0) {
    FVisibleRowCount = 0;
    UpdateArea();
    return;
  }
  FRowOrder.resize(std::size_t(FRowCount));
  // Sorting all rows and then keeping the matching ones gives the order that sorting the kept
  // ones would: every pass is stable and starts from the row order.
  const bool sorted = FRowCount > 1 && !FSortBy.empty();
  // With the order cached, a change of the filter alone costs no new sort. The cache is stale
  // after ForgetRows, at another row count, or when the interface language, and with it the
  // collation, has changed.
  if (sorted && (!FSortedValid || FSortedRows.size() != std::size_t(FRowCount) || FSortedLanguage != SortLanguage()))
    SortAllRows();
  if (!FFilter || FFilter->IsEmpty()) {
    FVisibleRowCount = FRowCount;
    if (sorted)
      std::copy(FSortedRows.begin(), FSortedRows.end(), FRowOrder.begin());
    else
      std::iota(FRowOrder.begin(), FRowOrder.end(), 0);
  } else {
    PrepareFilterTexts(sorted ? &FSortedRows : nullptr, sorted ? FSortGeneration : 0);
    const std::size_t columns = std::size_t(ColumnCount());
    const char* texts = FPreparedTexts.data();
    const std::size_t* starts = FPreparedStart.data();
    int kept = 0;
    // p counts in the order the texts were prepared in, so its cells begin at starts[p * columns],
    // while FRowOrder takes the owner's row behind p. Entries of FRowOrder past FVisibleRowCount
    // are leftovers and must not be read as shown rows.
    for (int p = 0; p < FRowCount; ++p)
      if (FFilter->MatchesPreparedRow(texts, starts + std::size_t(p) * columns, columns))
        FRowOrder[std::size_t(kept++)] = sorted ? FSortedRows[std::size_t(p)] : p;
    FVisibleRowCount = kept;
  }
  UpdateArea();
}

void TDView::SortAllRows() {
  // Starting from the row order makes it the last tie-break.
  std::iota(FRowOrder.begin(), FRowOrder.end(), 0);
  // SortPass works on FVisibleRowCount positions, so the smaller count of an earlier filter has to
  // be lifted first.
  FVisibleRowCount = FRowCount;
  // Our own passes sort descending keys stably, so rows with equal keys keep their order
  // in both directions. An owner's OnColumnClick sorts ascending and we reverse after it:
  // each key's direction is then flipped by every more significant key that runs
  // descending, whose reversal would otherwise invert this key's order again.
  std::vector<bool> descending(FSortBySwap);
  if (OnColumnClick) {
    // Two descending keys: the first gets true and sets flip, the second gets true != true =
    // false. The second key is thus sorted ascending, and the reversal after the first key's pass
    // turns both. For descending then ascending, the second gets false != true = true and is
    // turned twice.
    bool flip = false;
    for (std::size_t k = 0; k < FSortBy.size(); ++k) {
      descending[k] = FSortBySwap[k] != flip;
      if (descending[k]) flip = !flip;
    }
  }
  // The least significant key goes first: a later stable pass keeps the earlier order among its
  // equal keys.
  for (std::size_t k = FSortBy.size(); k-- > 0;) SortPass(FSortBy[k], descending[k]);
  FSortedRows.assign(FRowOrder.begin(), FRowOrder.begin() + FRowCount);
  FSortedLanguage = SortLanguage();
  FSortedValid = true;
  // The new number makes texts prepared in the previous order count as stale.
  ++FSortGeneration;
}

// Every cell's text, asked once and prepared once by the filter, in the order filtering walks the
// rows (Order, or the row order without one; OrderId names it).
void TDView::PrepareFilterTexts(const std::vector<int>* Order, std::uint64_t OrderId) {
  const std::uint64_t stamp = FFilter->PrepareStamp();
  const std::size_t columns = std::size_t(ColumnCount());
  if (FPreparedValid && FPreparedStamp == stamp && FPreparedOrder == OrderId &&
      FPreparedStart.size() == std::size_t(FRowCount) * columns + 1)
    return;
  FPreparedTexts.clear();
  // There is one start more than there are cells, so a cell ends where the next begins, with its
  // closing zero included. The texts "ab", "" and "c" take 6 characters and have the starts 0, 3,
  // 4 and 6.
  FPreparedStart.assign(1, 0);
  FPreparedStart.reserve(std::size_t(FRowCount) * columns + 1);
  // One buffer for all cells: the owner's assignment reuses its memory.
  std::string text, prepared;
  for (int p = 0; p < FRowCount; ++p) {
    const int r = Order != nullptr ? (*Order)[std::size_t(p)] : p;
    for (int c = 0; c < int(columns); ++c) {
      if (OnGetData) {
        if (!Guarded([&] { OnGetData(this, text, c, r, TRect{}); })) text.clear();
      } else {
        text = CellText(c, r);
      }
      FFilter->Prepare(text, prepared);
      FPreparedTexts += prepared;
      FPreparedTexts += '\0';
      FPreparedStart.push_back(FPreparedTexts.size());
    }
  }
  FPreparedStamp = stamp;
  FPreparedOrder = OrderId;
  FPreparedValid = true;
}

namespace {

// A stable ascending sort of Order by Keys (Keys[i] belongs to Order[i]).
template <class K, class Less>
void SortByKeys(std::vector<int>& Order, int Count, const std::vector<K>& Keys, Less Before, bool Descending) {
  std::vector<int> index(static_cast<std::size_t>(Count));
  std::iota(index.begin(), index.end(), 0);
  // Swapping the arguments keeps equal keys in their order, which reversing an ascending result
  // would not: the keys 2, 1, 2 give the indexes 0, 2, 1 here, but 2, 0, 1 by reversal.
  if (Descending)
    std::stable_sort(index.begin(), index.end(),
                     [&](int a, int b) { return Before(Keys[std::size_t(b)], Keys[std::size_t(a)]); });
  else
    std::stable_sort(index.begin(), index.end(),
                     [&](int a, int b) { return Before(Keys[std::size_t(a)], Keys[std::size_t(b)]); });
  std::vector<int> sorted(static_cast<std::size_t>(Count));
  for (int i = 0; i < Count; ++i) sorted[std::size_t(i)] = Order[std::size_t(index[std::size_t(i)])];
  std::copy(sorted.begin(), sorted.end(), Order.begin());
}

std::int32_t ToInt32(const TCellValue& V) {
  // True becomes -1 and so sorts before False in ascending order.
  if (auto* b = std::get_if<bool>(&V)) return *b ? -1 : 0;
  if (auto* i = std::get_if<std::int32_t>(&V)) return *i;
  if (auto* l = std::get_if<std::int64_t>(&V)) return std::int32_t(*l);
  // Converting a double outside the range of the integer is undefined in C++, so it is clamped
  // first; NaN and the infinities become 0.
  if (auto* d = std::get_if<double>(&V)) return std::isfinite(*d) ? std::int32_t(std::clamp(*d, -2147483648.0, 2147483647.0)) : 0;
  return 0;
}

std::int64_t ToInt64(const TCellValue& V) {
  if (auto* l = std::get_if<std::int64_t>(&V)) return *l;
  return ToInt32(V);
}

double ToReal(const TCellValue& V) {
  if (auto* d = std::get_if<double>(&V)) return *d;
  if (auto* l = std::get_if<std::int64_t>(&V)) return double(*l);
  return ToInt32(V);
}

}  // namespace

void TDView::SortPass(int Column, bool Descending) {
  const int n = FVisibleRowCount;
  if (OnColumnClick) {
    FSortColumn = Column;
    Guarded([&] { OnColumnClick(this, FColumns[std::size_t(Column)]); });
    if (Descending) std::reverse(FRowOrder.begin(), FRowOrder.begin() + n);
  } else if (OnGetData || !OnGetDataEx) {
    QCollator& collator = SortCollator();
    // A sort key is built once per row, so the comparisons don't have to collate both texts again
    // and again.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(std::size_t(n));
    for (int p = 0; p < n; ++p) {
      const std::string text = CellText(Column, FRowOrder[std::size_t(p)]);
      keys.push_back(collator.sortKey(QString::fromUtf8(text.data(), qsizetype(text.size()))));
    }
    SortByKeys(FRowOrder, n, keys, [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; }, Descending);
  } else {
    // The kind of row 0's value decides the kind of the whole column.
    const TCellValue first = CellValue(Column, 0);
    // The key type is whatever Convert returns. Cells of another kind than row 0's go through the
    // same conversion, where text and empty values become 0.
    const auto gather = [&](auto Convert) {
      std::vector<decltype(Convert(first))> keys(static_cast<std::size_t>(n));
      for (int p = 0; p < n; ++p) keys[std::size_t(p)] = Convert(CellValue(Column, FRowOrder[std::size_t(p)]));
      SortByKeys(FRowOrder, n, keys, std::less<>(), Descending);
    };
    if (std::holds_alternative<bool>(first) || std::holds_alternative<std::int32_t>(first)) {
      gather(ToInt32);
    } else if (std::holds_alternative<std::int64_t>(first)) {
      gather(ToInt64);
    } else if (std::holds_alternative<double>(first)) {
      // NaN would break the ordering: it sorts first.
      gather([](const TCellValue& V) {
        const double d = ToReal(V);
        return std::isnan(d) ? -INFINITY : d;
      });
    } else {
      // A column whose row 0 is text or empty is sorted by the text form of its values.
      QCollator& collator = SortCollator();
      std::vector<QCollatorSortKey> keys;
      keys.reserve(std::size_t(n));
      for (int p = 0; p < n; ++p) {
        const std::string text = CellValueToStr(CellValue(Column, FRowOrder[std::size_t(p)]));
        keys.push_back(collator.sortKey(QString::fromUtf8(text.data(), qsizetype(text.size()))));
      }
      SortByKeys(FRowOrder, n, keys, [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; }, Descending);
    }
  }
}

void TDView::SetSort(const std::vector<int>& Columns, const std::vector<bool>& Descending) {
  FSortBy.clear();
  FSortBySwap.clear();
  for (std::size_t k = 0; k < Columns.size(); ++k) {
    const int c = Columns[k];
    // k goes on counting the given list, so a dropped column takes its direction with it: {9, 1}
    // with {true, false} and 3 columns leaves column 1 ascending.
    if (c < 0 || c >= ColumnCount() || std::find(FSortBy.begin(), FSortBy.end(), c) != FSortBy.end()) continue;
    FSortBy.push_back(c);
    FSortBySwap.push_back(k < Descending.size() && Descending[k]);
  }
  DataChanged();
}

void TDView::HeaderClick(int Pos, bool Ctrl) {
  if (Pos < 0 || Pos >= int(FColumnOrder.size())) return;
  const int column = FColumnOrder[std::size_t(Pos)];
  if (!FColumns[std::size_t(column)].Sortable) return;
  const auto at = std::find(FSortBy.begin(), FSortBy.end(), column);
  const std::size_t k = std::size_t(at - FSortBy.begin());
  // A plain click makes the column the single key, and reverses it if it was already the first:
  // with the keys {2, 0}, a click on 0 gives {0} ascending. Ctrl keeps the other keys; a new
  // column joins at the end and a known one is reversed in place.
  if (!Ctrl) {
    // k is also 0 when there are no keys at all, hence the second test.
    const bool toggle = k == 0 && !FSortBy.empty();
    const bool descending = toggle ? !FSortBySwap[0] : false;
    FSortBy = {column};
    FSortBySwap = {descending};
  } else if (at == FSortBy.end()) {
    FSortBy.push_back(column);
    FSortBySwap.push_back(false);
  } else {
    FSortBySwap[k] = !FSortBySwap[k];
  }
  DataChanged();
}

// --- Filter ---------------------------------------------------------------------------------

void TDView::SetFilter(std::unique_ptr<TRowFilter> Filter) {
  FFilter = std::move(Filter);
  // Texts are prepared by the filter itself, so those of the previous filter can't be used,
  // whatever their stamp.
  FPreparedValid = false;
  if (FFilter)
    FFilter->OnChange = [this] {
      UpdateRows();
      Invalidate();
    };
  UpdateRows();
  Invalidate();
}

void TDView::ShowFind() {
  if (ViewFindHook == nullptr) return;
  ViewFindHook(FFilter, [this] {
    UpdateRows();
    Invalidate();
  });
  // The prepared texts serve one session of typing; the memory goes with the dialog.
  FPreparedValid = false;
  // Assigning a new object gives the memory back, which clear() need not do.
  FPreparedTexts = std::string();
  FPreparedStart = std::vector<std::size_t>();
}

// --- Selection ------------------------------------------------------------------------------

void TDView::ScrollPositionIntoView(int Column, int Position) {
  if (Position < 0 || Position >= FVisibleRowCount) return;
  const int contentHeight = (FVisibleRowCount + 1) * FRowHeight;
  // The header covers the top row of the view: a row is in view when its top is a row lower.
  TRect r;
  // With rows of 20, position 4 lies at 100 to 119 in the content. The rectangle runs from 80,
  // which leaves room for the header, to 139, which brings the next row into view too; for the
  // last row it stops at the end of the content.
  r.Top = Position * FRowHeight;
  r.Bottom = std::min(contentHeight, (Position + 3) * FRowHeight) - 1;
  // Without a column the rectangle sits at the current offset, so no sideways move is asked for.
  r.Left = OffsetX();
  r.Right = OffsetX();
  if (Column >= 0 && Column < int(FColumnOrder.size())) {
    r.Left = std::max(0, ColumnLeft(Column) - DevicePixels(ScrollIntoViewMargin));
    r.Right = ColumnLeft(Column) + FColumns[std::size_t(FColumnOrder[std::size_t(Column)])].RealWidth - 1;
  }
  ScrollIntoView(r);
}

void TDView::SelectCell(int Column, int Position, Qt::KeyboardModifiers Shift) {
  // Clearing comes first, so that the toggle further down selects the row on a plain click. With
  // Ctrl the flags stay, and the same toggle can deselect. A position outside the shown rows gets
  // no further than this step and a repaint.
  if (!(Shift & Qt::ControlModifier)) std::fill(FSelected.begin(), FSelected.end(), 0);
  if (Position < 0 || Position >= FVisibleRowCount) {
    Invalidate();
    return;
  }
  if ((Shift & Qt::ShiftModifier) && FFocusedRow >= 0) {
    // The anchor is the position last selected without Shift, and it stays put here, so a further
    // Shift click spans from the same place. If it is now outside the shown rows, the range
    // shrinks to the one row.
    const int anchor = FAnchor >= 0 && FAnchor < FVisibleRowCount ? FAnchor : Position;
    for (int p = std::min(anchor, Position); p <= std::max(anchor, Position); ++p)
      FSelected[std::size_t(FRowOrder[std::size_t(p)])] = 1;
  } else {
    FAnchor = Position;
    char& flag = FSelected[std::size_t(FRowOrder[std::size_t(Position)])];
    flag = !flag;
  }
  FFocusedRow = FRowOrder[std::size_t(Position)];
  // A move by key names no column: the focused column stays for the search.
  if (Column >= 0) FFocusedColumn = Column;
  if (OnCellClick) Guarded([&] { OnCellClick(this, FFocusedColumn, Position, Shift); });
  ScrollPositionIntoView(Column, Position);
  Invalidate();
}

void TDView::SelectAll() {
  // Rows hidden by the filter are marked as well; CopyToClipboard leaves them out.
  std::fill(FSelected.begin(), FSelected.end(), 1);
  // -1 for both column and position says that the selection changed as a whole, not at one cell.
  if (OnCellClick) Guarded([&] { OnCellClick(this, -1, -1, Qt::NoModifier); });
  Invalidate();
}

void TDView::DeselectAll() {
  std::fill(FSelected.begin(), FSelected.end(), 0);
  if (OnCellClick) Guarded([&] { OnCellClick(this, -1, -1, Qt::NoModifier); });
  Invalidate();
}

void TDView::CopyToClipboard() {
  // Only what the filter lets the user see is copied.
  std::string text;
  for (int p = 0; p < FVisibleRowCount; ++p) {
    const int row = FRowOrder[std::size_t(p)];
    if (!FSelected[std::size_t(row)]) continue;
    std::string line;
    for (int c : FColumnOrder) {
      if (!FColumns[std::size_t(c)].HasData) continue;
      line += CellText(c, row);
      line += '\t';
    }
    // Drops the tab after the last cell, so two cells "a" and "b" give "a", a tab and "b".
    if (!line.empty()) line.pop_back();
    text += line + "\r\n";
  }
  // With no selected row in view the clipboard keeps its content.
  if (text.empty()) return;
  if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

void TDView::MoveFocus(int Position, Qt::KeyboardModifiers Shift) {
  if (FVisibleRowCount == 0) return;
  // Clamping lets callers pass a plain sum: a page up from position 3 ends at 0, and Down without
  // a focused row goes from -1 to 0. It must not run with no rows shown, as the upper bound would
  // be -1.
  SelectCell(-1, std::clamp(Position, 0, FVisibleRowCount - 1), Shift);
}

void TDView::SearchKey(const std::string& Char, TSearchClock::time_point Time) {
  // As in list views, a pause ends the word typed so far.
  if (Time - FLastKeyTime > SearchPause) {
    FSearchText.clear();
    FLastKey.clear();
  }
  FLastKeyTime = Time;
  if (!OnGetData || FVisibleRowCount == 0) return;
  // Until a column is clicked the first shown one is searched: the keyboard alone can search.
  int searched = FFocusedColumn;
  if (searched < 0 || searched >= int(FColumnOrder.size())) {
    searched = -1;
    for (int p = 0; p < int(FColumnOrder.size()) && searched < 0; ++p)
      if (FColumns[std::size_t(FColumnOrder[std::size_t(p)])].HasData) searched = p;
    if (searched < 0) return;
  }
  const int column = FColumnOrder[std::size_t(searched)];
  // -1 if no row is focused or the filter hides it; a search beginning at offset 1 then starts
  // with position 0.
  const int start = FFocusedRow >= 0 ? IndexOfRow(FFocusedRow) : -1;
  // A fresh search and a repeated letter look past the focused row; a longer search text
  // may still match the focused row itself.
  const auto find = [&](const std::string& Prefix, int First) {
    const std::string upper = UpperText(Prefix);
    // The search wraps round: with 5 shown rows and start 3, First = 1 tries 4, 0, 1, 2 and
    // finally 3 itself.
    for (int i = First; i < First + FVisibleRowCount; ++i) {
      const int p = ((start + i) % FVisibleRowCount + FVisibleRowCount) % FVisibleRowCount;
      if (UpperText(CellText(column, FRowOrder[std::size_t(p)])).starts_with(upper)) return p;
    }
    return -1;
  };
  int found = -1;
  // The same key again goes on to the next text beginning with it and leaves FSearchText as it is.
  if (Char == FLastKey) {
    found = find(Char, 1);
  } else {
    const bool extending = !FSearchText.empty();
    FSearchText += Char;
    // Typing "b" and then "a" with the focus on "Bad" searches from the focused row itself, so the
    // focus stays there.
    found = find(FSearchText, extending && start >= 0 ? 0 : 1);
    // Nothing matches the longer word: the focus stays, and the word begins anew with this key.
    if (found < 0) FSearchText = Char;
  }
  FLastKey = Char;
  if (found >= 0) SelectCell(searched, found, Qt::NoModifier);
}

// --- Hit testing ----------------------------------------------------------------------------

int TDView::ColumnLeft(int Pos) const {
  // The result is in content pixels, without the scroll offset; hidden columns take no room.
  int x = 0;
  for (int p = 0; p < Pos && p < int(FColumnOrder.size()); ++p) {
    const TColumn& c = FColumns[std::size_t(FColumnOrder[std::size_t(p)])];
    if (c.HasData) x += c.RealWidth;
  }
  return x;
}

TDView::THit TDView::HitTestCell(int X, int Y) const {
  THit hit;
  if (X < 0 || Y < 0 || X >= VisibleWidth() || Y >= VisibleHeight()) return hit;
  const int cx = X + OffsetX();
  int left = 0;
  for (int p = 0; p < int(FColumnOrder.size()); ++p) {
    const TColumn& c = FColumns[std::size_t(FColumnOrder[std::size_t(p)])];
    if (!c.HasData) continue;
    if (cx >= left && cx < left + c.RealWidth) {
      hit.ColumnPos = p;
      break;
    }
    left += c.RealWidth;
  }
  if (Y < FRowHeight) {
    // The edge is tested before the header, because its grip reaches into the columns on both
    // sides and past the last column, where ColumnPos is still -1.
    if (ColumnEdgeAt(X) >= 0) {
      hit.Kind = hkColumnEdge;
      hit.ColumnPos = ColumnEdgeAt(X);
    } else if (hit.ColumnPos >= 0) {
      hit.Kind = hkHeader;
    }
    return hit;
  }
  // Takes off the header and adds the scrolling: Y 50 with rows of 20 and an offset of 30 gives
  // (50 - 20 + 30) / 20 = position 3.
  const int position = (Y - FRowHeight + OffsetY()) / FRowHeight;
  if (position < FVisibleRowCount && hit.ColumnPos >= 0) {
    hit.Kind = hkCell;
    hit.RowPos = position;
  }
  return hit;
}

int TDView::ColumnEdgeAt(int X) const {
  const int cx = X + OffsetX();
  const int grip = DevicePixels(EdgeGrip);
  int best = -1, bestDistance = grip + 1, right = 0;
  for (int p = 0; p < int(FColumnOrder.size()); ++p) {
    const TColumn& c = FColumns[std::size_t(FColumnOrder[std::size_t(p)])];
    if (!c.HasData) continue;
    right += c.RealWidth;
    // The edge is the column's last pixel, right - 1. With narrow columns two edges can be within
    // the grip; the nearer one wins, and the left one on a tie.
    const int distance = std::abs(cx - (right - 1));
    if (distance <= grip && distance < bestDistance) {
      best = p;
      bestDistance = distance;
    }
  }
  return best;
}

// --- Painting -------------------------------------------------------------------------------

void TDView::DrawGrid() {
  // The pixel ratio can change without a call to AssignZoom, for instance when the window moves to
  // another screen.
  if (Zoom() * PixelRatio() != FAppliedScale) UpdateMetrics();
  if (OnGetRowCount) {
    int n = FRowCount;
    if (Guarded([&] { n = OnGetRowCount(this); }) && n != FRowCount) {
      // The owner's count changed behind our back: follow it without repainting again.
      FSelected.resize(std::size_t(std::max(0, n)), 0);
      FRowCount = std::max(0, n);
      ForgetRows();
      UpdateRows();
      // Fewer rows can leave the offsets past the end, so they are clamped before the loops below
      // read them.
      UpdateScrollBars();
      ClampOffsets();
    }
  }
  TDBitmap& B = Bitmap();
  const int W = B.Width(), H = B.Height();
  if (W <= 0 || H <= 0) return;
  TCanvas& canvas = Canvas();
  canvas.Font = FViewFont;
  canvas.Brush.Style = bsClear;
  const bool focused = IsFocused();
  // A selection without the focus is drawn as the desktop's lists draw it, in the palette's
  // inactive highlight: the button face on a white window could hardly be told from no selection.
  const QPalette& colors = palette();
  const TColor inactiveBack = PaletteColor(colors, QPalette::Inactive, QPalette::Highlight);
  const TColor inactiveText = PaletteColor(colors, QPalette::Inactive, QPalette::HighlightedText);
  const int RH = FRowHeight;
  std::string hint;
  bool showHint = false;

  int x = -OffsetX();
  int pos = 0;
  // The first shown column is the one whose right edge passes the offset.
  for (; pos < int(FColumnOrder.size()); ++pos) {
    const TColumn& c = FColumns[std::size_t(FColumnOrder[std::size_t(pos)])];
    if (!c.HasData) continue;
    if (x + c.RealWidth > 0) break;
    x += c.RealWidth;
  }
  for (; pos < int(FColumnOrder.size()) && x < W; ++pos) {
    const int column = FColumnOrder[std::size_t(pos)];
    TColumn& c = FColumns[std::size_t(column)];
    if (!c.HasData) continue;
    // Measured anew at each paint from the rows in view, for a double click on the column's edge.
    c.AutoWidth = 3;
    const int left = x, right = x + c.RealWidth;  // right exclusive
    int position = OffsetY() / RH;
    // The first row may begin under the header: an offset of 50 with rows of 20 starts with
    // position 2 at 20 - 10 = 10. The header has to be painted after the rows to cover that part.
    for (int top = RH - OffsetY() % RH; top < H; top += RH, ++position) {
      const int bottom = top + RH;  // exclusive
      // One bar fills the rest of the column, and the loop ends before FRowOrder is read past the
      // shown rows.
      if (position >= FVisibleRowCount) {
        B.Bar(left, top, right - 1, H - 1, clAppWorkSpace, ef16);
        break;
      }
      const int row = FRowOrder[std::size_t(position)];
      const bool selected = FSelected[std::size_t(row)] != 0;
      TColor back = selected ? (focused ? clHighlight : inactiveBack) : clWindow;
      // Shading goes by position and not by row, so the stripes still alternate after a sort or a
      // filter.
      if (position & 1) back = ScaleColor(back, 63109);
      canvas.Font.Color = selected ? (focused ? clWindow : inactiveText)
                                   : (HotTrack() && position == FHotRow ? clHotLight : clWindowText);
      // An owner may change the font for its cell (struck out, bold): each cell starts plain.
      canvas.Font.Style = FViewFont.Style;
      const std::string text = PaintText(column, row, {left + 1, top + 1, right - 2, bottom - 2});
      B.Bar(left, top, right - 2, bottom - 2, back, ef16);
      if (!c.OwnDraw && c.RealWidth > 3 && !text.empty()) {
        const bool cut = DrawTextLine(canvas, {left + 3, top + 1, right - 3, bottom - 3}, text, c.Alignment, 0);
        // The full text becomes the tooltip if it was cut and the mouse is over this cell.
        if (cut && position == FHotRow && pos == FHotColumn) {
          hint = text;
          showHint = true;
        }
      }
      // The 6 covers the 3 pixels left free on either side of the text.
      if (!text.empty()) c.AutoWidth = std::max(c.AutoWidth, canvas.TextWidth(text) + 6);
      B.Line(left, bottom - 1, right - 1, bottom - 1, clBtnFace, ef16);
      B.Line(right - 1, top, right - 1, bottom - 1, clBtnFace, ef16);
      if (focused && row == FFocusedRow) B.Border(left, top, right - 1, bottom - 1, cl3DDkShadow, cl3DDkShadow, 1, ef12);
    }
    // The header, over whatever row started under it.
    const bool hotHeader = HotTrack() && c.Sortable && FHotRow == -1 && FHotColumn == pos && FHit.Kind == hkHeader;
    const TColor face = hotHeader ? clHighlight : clBtnFace;
    B.Bar(left, 0, right - 1, RH - 1, face, ef16);
    GenerateRGB(B, left + 1, 1, right - 2, RH - 2, 12,
                {LighterColor(face), DarkerColor(face), LighterColor(face), DarkerColor(face)}, ef16, 0, nullptr);
    canvas.Font.Color = hotHeader ? clWindow : clBtnText;
    canvas.Font.Style = FViewFont.Style;
    const auto key = std::find(FSortBy.begin(), FSortBy.end(), column);
    int textLeft = left + 3;
    if (key != FSortBy.end()) {
      const std::size_t g = std::size_t(key - FSortBy.begin());
      std::string marker = FSortBySwap[g] ? "\\" : "^";
      // The first key carries no number; an ascending second key shows as "^2".
      if (g > 0) marker += std::to_string(g + 1);
      DrawTextLine(canvas, {textLeft, 1, right - 3, RH - 3}, marker, haLeft, 0);
      textLeft += canvas.TextWidth(marker) + 3;
    }
    if (textLeft < right - 3) {
      const bool cut = DrawTextLine(canvas, {textLeft, 1, right - 3, RH - 3}, c.Caption, c.Alignment, 0);
      if (cut && FHotRow == -1 && pos == FHotColumn && FHit.Kind == hkHeader) {
        hint = c.Caption;
        showHint = true;
      }
    }
    TColor light = clBtnShadow, dark = clBtnHighlight;
    if (!c.Sortable) {
      light = clBtnHighlight;
      dark = clBtnShadow;
    } else if (key != FSortBy.end()) {
      light = cl3DLight;
      dark = cl3DDkShadow;
    }
    B.Border(left, 0, right - 1, RH - 1, light, dark, 1, ef16);
    x = right;
  }
  if (x < W) B.Bar(std::max(0, x), 0, W - 1, H - 1, clAppWorkSpace, ef16);
  if (focused) B.Border(0, 0, W - 1, H - 1, clHighlight, clHighlight, 2, ef08);
  // The tooltip is set again only when its text changes, not at each repaint.
  if (hint != FHint) {
    FHint = hint;
    setToolTip(showHint ? QString::fromStdString(hint) : QString());
  }
}

// --- Input ----------------------------------------------------------------------------------

bool TDView::ScrollLockOn() const { return ::ScrollLockOn(); }

bool TDView::event(QEvent* Event) {
  if (Event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(Event);
    // While a column is being resized, Esc belongs to the view, not to a dialog's cancel button;
    // Enter is the view's own when it opens a row, not the default button's.
    const bool escape = key->key() == Qt::Key_Escape && FResizeColumn >= 0;
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && OnDblClick &&
                       (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (escape || enter) {
      // Accepting the override makes Qt deliver the key as an ordinary key press instead of using
      // it as a shortcut.
      Event->accept();
      return true;
    }
  }
  return TDImage::event(Event);
}

void TDView::keyPressEvent(QKeyEvent* Event) {
  const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  const int position = FFocusedRow >= 0 ? IndexOfRow(FFocusedRow) : -1;
  switch (Event->key()) {
    case Qt::Key_A:
      if (ctrl) return SelectAll();
      break;
    case Qt::Key_C:
      if (ctrl) return CopyToClipboard();
      break;
    case Qt::Key_F:
      if (ctrl) return ShowFind();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (OnDblClick) {
        // FHit may still describe where the mouse was last, such as a header; Enter counts as a
        // double click on a cell.
        FHit.Kind = hkCell;
        Guarded([&] { OnDblClick(this); });
      }
      return;
    case Qt::Key_Escape:
      FSearchText.clear();
      if (FResizeColumn >= 0) {
        // FResizeColumn is a display position, so the column is reached through FColumnOrder. Its
        // width from before the drag comes back.
        FColumns[std::size_t(FColumnOrder[std::size_t(FResizeColumn)])].Width = FResizeWidthBefore;
        FResizeColumn = -1;
        UpdateColumnWidths();
        Invalidate();
        return;
      }
      // An ignored key goes on to the parent widget, so Esc can still close a dialog.
      Event->ignore();
      return;
    case Qt::Key_Space:
      // Without modifiers the focused row becomes the single selected one, and with Ctrl it is
      // toggled. As the method returns here, a space never becomes part of a search word.
      return SelectCell(-1, position, mods);
    default:
      break;
  }
  // With Scroll Lock on, the movement keys move the view and leave the focus where it is.
  if (ScrollLockOn()) {
    switch (Event->key()) {
      case Qt::Key_Up: return ScrollLine(-1);
      case Qt::Key_Down: return ScrollLine(1);
      case Qt::Key_PageUp: return ScrollPage(-1);
      case Qt::Key_PageDown: return ScrollPage(1);
      case Qt::Key_Home: return SetOffset(OffsetX(), 0);
      case Qt::Key_End: return SetOffset(OffsetX(), ContentHeight());
      default: break;
    }
  }
  switch (Event->key()) {
    case Qt::Key_Up:
      return MoveFocus(position < 0 ? 0 : position - 1, mods);
    case Qt::Key_Down:
      return MoveFocus(position + 1, mods);
    case Qt::Key_PageUp:
      return MoveFocus(position - WholeRowsInView(), mods);
    case Qt::Key_PageDown:
      return MoveFocus(position + WholeRowsInView(), mods);
    case Qt::Key_Home:
      return MoveFocus(0, mods);
    case Qt::Key_End:
      return MoveFocus(FVisibleRowCount - 1, mods);
    default:
      break;
  }
  const QString text = Event->text();
  // Keys with Ctrl or Alt and keys without a printable character go to TDImage and leave the
  // search word alone.
  if (!ctrl && !(mods & Qt::AltModifier) && text.size() >= 1 && text[0].isPrint()) return SearchKey(text.toStdString());
  TDImage::keyPressEvent(Event);
}

void TDView::mousePressEvent(QMouseEvent* Event) {
  const QPoint at = ToBitmap(Event->position());
  // Presses outside the content, or while TDImage already has an area pressed, are left to
  // TDImage.
  if (HitTest(at.x(), at.y()) != haContent || PressedArea() != haNone) return TDImage::mousePressEvent(Event);
  setFocus(Qt::MouseFocusReason);
  const Qt::KeyboardModifiers mods = Event->modifiers();
  FHit = HitTestCell(at.x(), at.y());
  FPressX = at.x();
  FPressY = at.y();
  FDraggedFar = false;
  FPressColumn = -1;
  const bool left = Event->button() == Qt::LeftButton, rightButton = Event->button() == Qt::RightButton;
  if (FHit.Kind == hkCell && (left || rightButton)) {
    const int row = FRowOrder[std::size_t(FHit.RowPos)];
    // A right press on a selected row keeps the selection for a context menu.
    if (!(rightButton && FSelected[std::size_t(row)])) SelectCell(FHit.ColumnPos, FHit.RowPos, mods);
  } else if (FHit.Kind == hkColumnEdge && left) {
    FResizeColumn = FHit.ColumnPos;
    const TColumn& c = FColumns[std::size_t(FColumnOrder[std::size_t(FResizeColumn)])];
    FResizeWidthBefore = c.Width;
    // The distance between the press and the edge is kept through the drag: an edge at 200 gripped
    // at 198 gives -2, so with the mouse at 248 the edge is at 250 and doesn't jump.
    FResizeOffset = at.x() + OffsetX() - (ColumnLeft(FResizeColumn) + c.RealWidth);
  } else if (FHit.Kind == hkHeader && left) {
    // Sorting or moving waits for the release, when it is known where the mouse went.
    FPressColumn = FHit.ColumnPos;
  } else if (FHit.Kind == hkNothing && !(mods & (Qt::ShiftModifier | Qt::ControlModifier))) {
    DeselectAll();
  }
  // Goes to QWidget directly, past TDImage's own press handling, as the press has been used here.
  QWidget::mousePressEvent(Event);
}

void TDView::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint at = ToBitmap(Event->position());
  if (std::abs(at.x() - FPressX) >= DevicePixels(ClickSlop) || std::abs(at.y() - FPressY) >= DevicePixels(ClickSlop))
    FDraggedFar = true;
  if (FResizeColumn >= 0) {
    TColumn& c = FColumns[std::size_t(FColumnOrder[std::size_t(FResizeColumn)])];
    const int real = at.x() + OffsetX() - FResizeOffset - ColumnLeft(FResizeColumn);
    const double scale = Zoom() * PixelRatio();
    // The width is stored without zoom and pixel ratio: 300 bitmap pixels at a scale of 1.5 give
    // 200. It may not drop to 0, which would mean an equal share of the control.
    c.Width = std::max(3, RoundReal(real / (scale > 0 ? scale : 1)));
    UpdateColumnWidths();
    Invalidate();
    return;
  }
  if (PressedArea() != haNone) return TDImage::mouseMoveEvent(Event);
  const THit hit = HitTestCell(at.x(), at.y());
  const int hotRow = hit.Kind == hkCell ? hit.RowPos : -1;
  // A repaint draws the whole grid again, so it is asked for only when the mouse reaches another
  // cell, header or kind of place.
  if (hotRow != FHotRow || hit.ColumnPos != FHotColumn || hit.Kind != FHit.Kind) {
    FHotRow = hotRow;
    FHotColumn = hit.ColumnPos;
    FHit = hit;
    Invalidate();
  }
  TDImage::mouseMoveEvent(Event);
  // Set after TDImage's handler, so that a cursor chosen there doesn't replace it.
  if (hit.Kind == hkColumnEdge) setCursor(Qt::SplitHCursor);
}

void TDView::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint at = ToBitmap(Event->position());
  if (FResizeColumn >= 0) {
    FResizeColumn = -1;
    Invalidate();
  } else if (FPressColumn >= 0 && Event->button() == Qt::LeftButton) {
    const THit hit = HitTestCell(at.x(), at.y());
    // Over another header the release moves the column there; over its own it sorts, unless the
    // mouse strayed by ClickSlop or more since the press, even if it came back. A release on an
    // edge or among the cells does neither.
    if (hit.Kind == hkHeader && hit.ColumnPos != FPressColumn) {
      MoveColumn(FPressColumn, hit.ColumnPos);
    } else if (hit.Kind == hkHeader && !FDraggedFar) {
      HeaderClick(hit.ColumnPos, Event->modifiers() & Qt::ControlModifier);
    }
  }
  FPressColumn = -1;
  TDImage::mouseReleaseEvent(Event);
}

void TDView::mouseDoubleClickEvent(QMouseEvent* Event) {
  const QPoint at = ToBitmap(Event->position());
  if (HitTest(at.x(), at.y()) != haContent) return;
  FHit = HitTestCell(at.x(), at.y());
  if (FHit.Kind == hkColumnEdge) {
    FResizeColumn = -1;
    TColumn& c = FColumns[std::size_t(FColumnOrder[std::size_t(FHit.ColumnPos)])];
    const double scale = Zoom() * PixelRatio();
    // AutoWidth is in bitmap pixels, so the scale is divided out as it is during a drag.
    c.Width = std::max(3, RoundReal(c.AutoWidth / (scale > 0 ? scale : 1)));
    UpdateColumnWidths();
    Invalidate();
  } else if (FHit.Kind == hkCell && OnDblClick) {
    Guarded([&] { OnDblClick(this); });
  }
}

void TDView::leaveEvent(QEvent* Event) {
  if (FHotRow != -1 || FHotColumn != -1) {
    FHotRow = FHotColumn = -1;
    FHit = {};
    Invalidate();
  }
  TDImage::leaveEvent(Event);
}

// --- Options --------------------------------------------------------------------------------

void TDView::RWOptions(TDIniFile& IniFile, bool Save) {
  const std::string section = ControlSectionName(*this);
  // The first entry has the bare key: SortBy, SortBy1, SortBy2.
  const auto numbered = [](const char* Key, std::size_t K) { return K == 0 ? std::string(Key) : Key + std::to_string(K); };
  if (Save) {
    // Old keys have to go first: after a change from three sort keys to one, SortBy1 and SortBy2
    // would stay behind. This must come before the writes, or it would erase them.
    IniFile.EmptySection(section);
    TDImage::RWOptions(IniFile, true);
    IniFile.WriteNum(section, "SortByCount", std::int64_t(FSortBy.size()));
    for (std::size_t k = 0; k < FSortBy.size(); ++k) {
      IniFile.WriteNum(section, numbered("SortBy", k), FSortBy[k]);
      IniFile.WriteBool(section, numbered("SortBySwap", k), FSortBySwap[k]);
    }
    for (int c = 0; c < ColumnCount(); ++c)
      IniFile.WriteNum(section, "Width" + std::to_string(c), FColumns[std::size_t(c)].Width);
    for (std::size_t p = 0; p < FColumnOrder.size(); ++p)
      IniFile.WriteNum(section, "Order" + std::to_string(p), FColumnOrder[p]);
    return;
  }
  TDImage::RWOptions(IniFile, false);
  const int n = ColumnCount();
  // A missing entry falls back to the present setting, and the count is held between 0 and the
  // number of columns.
  const int count = std::clamp(IniFile.ReadNum(section, "SortByCount", int(FSortBy.size())), 0, n);
  std::vector<int> sortBy;
  std::vector<bool> sortBySwap;
  for (int k = 0; k < count; ++k) {
    const int fallback = std::size_t(k) < FSortBy.size() ? FSortBy[std::size_t(k)] : -1;
    const int c = IniFile.ReadNum(section, numbered("SortBy", std::size_t(k)), fallback);
    const bool swap = IniFile.ReadBool(section, numbered("SortBySwap", std::size_t(k)),
                                       std::size_t(k) < FSortBySwap.size() && FSortBySwap[std::size_t(k)]);
    // Unknown or repeated columns are dropped.
    if (c < 0 || c >= n || std::find(sortBy.begin(), sortBy.end(), c) != sortBy.end()) continue;
    sortBy.push_back(c);
    sortBySwap.push_back(swap);
  }
  FSortBy = std::move(sortBy);
  FSortBySwap = std::move(sortBySwap);
  for (int c = 0; c < n; ++c) {
    TColumn& column = FColumns[std::size_t(c)];
    // 0 is a valid width here and means an equal share.
    column.Width = std::clamp(IniFile.ReadNum(section, "Width" + std::to_string(c), column.Width), 0, MaxColumnWidth);
  }
  std::vector<int> order(static_cast<std::size_t>(n));
  std::vector<bool> used(static_cast<std::size_t>(n), false);
  for (int p = 0; p < n; ++p) {
    const int current = p < int(FColumnOrder.size()) ? FColumnOrder[std::size_t(p)] : p;
    int c = std::clamp(IniFile.ReadNum(section, "Order" + std::to_string(p), current), 0, std::max(0, n - 1));
    // The order must name each column exactly once, so a repeated one gives way to the first
    // unused. With 3 columns, stored values 0, 0, 5 become 0, then 1 as 0 is taken, then 2 by
    // clamping.
    if (used[std::size_t(c)]) c = int(std::find(used.begin(), used.end(), false) - used.begin());
    used[std::size_t(c)] = true;
    order[std::size_t(p)] = c;
  }
  FColumnOrder = std::move(order);
  UpdateColumnWidths();
  // The sort keys were replaced directly, so the cached order is stale until DataChanged forgets
  // it and sorts again.
  DataChanged();
}
