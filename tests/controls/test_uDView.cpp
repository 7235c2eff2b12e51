#include <gtest/gtest.h>

#include <QClipboard>
#include <QFocusEvent>
#include <QPalette>
#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDialog>
#include <QShortcut>
#include <filesystem>
#include <fstream>

#include "AppFixture.h"
#include "controls/uDView.h"
#include "graphics/uColor.h"
#include "lang/uDictionary.h"
#include "platform/pScrollLock.h"
#include "platform/pSystemColors.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "tests/support/fakes.h"

namespace {

// The interface language as the program chooses it: the dictionary of a program folder whose
// language list has Czech, switched to the named language for the life of the object. Nothing
// here touches the process's locale.
class TInterfaceLanguage {
 public:
  explicit TInterfaceLanguage(const std::string& Name) {
    FDir = std::filesystem::temp_directory_path() / ("lettrino-view-" + std::to_string(::getpid()));
    std::filesystem::create_directories(FDir / "Languages");
    std::ofstream(FDir / "Languages" / "Codes.csv") << "cs,Czech\n";
    FSavedExeDir = ExeDir;
    ExeDir = FDir.string() + "/";
    CreateDictionary();
    Dictionary->SetLanguage(Dictionary->LanguageIndexOf(Name));
  }
  ~TInterfaceLanguage() {
    FreeDictionary();
    ExeDir = FSavedExeDir;
    std::filesystem::remove_all(FDir);
  }
  TInterfaceLanguage(const TInterfaceLanguage&) = delete;
  TInterfaceLanguage& operator=(const TInterfaceLanguage&) = delete;

 private:
  std::filesystem::path FDir;
  std::string FSavedExeDir;
};

using Table = std::vector<std::vector<std::string>>;

// A 400 x 300 view over a table of texts (rows of columns), with one column per table column.
struct TViewCase {
  explicit TViewCase(Table Rows, int Columns = 0) : rows(std::move(Rows)) {
    view.resize(400, 300);
    view.SetScrollBarSize(16, 16);
    const int n = Columns > 0 ? Columns : (rows.empty() ? 1 : int(rows[0].size()));
    for (int c = 0; c < n; ++c) view.AddColumn("Column " + std::to_string(c), 80);
    view.OnGetData = [this](TDView*, std::string& Data, int Col, int Row, const TRect&) {
      Data = Col < int(rows[std::size_t(Row)].size()) ? rows[std::size_t(Row)][std::size_t(Col)] : "";
    };
    view.SetRowCount(int(rows.size()));
    view.DataChanged();
    view.FillBitmap();
  }
  // The texts of column Col in visible order.
  std::vector<std::string> Shown(int Col = 0) {
    std::vector<std::string> out;
    for (int p = 0; p < view.VisibleRowCount(); ++p) out.push_back(rows[std::size_t(view.RowOrder()[std::size_t(p)])][std::size_t(Col)]);
    return out;
  }
  std::vector<int> SelectedRows() {
    std::vector<int> out;
    for (int r = 0; r < view.RowCount(); ++r)
      if (view.Selected(r)) out.push_back(r);
    return out;
  }
  void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::keyClick(&view, K, M); }
  void Type(const char* Text) { QTest::keyClicks(&view, Text); }
  // Bitmap point of the centre of a cell at display position Pos and visible position Row.
  QPoint CellPoint(int Pos, int Row) {
    return {view.ColumnLeft(Pos) + 10, view.RowHeight() * (Row + 1) + view.RowHeight() / 2 - view.OffsetY()};
  }

  QApplication& app = TestApp();
  TInterfaceLanguage czech{"Czech"};
  Table rows;
  TDView view;
};

Table Column(std::initializer_list<const char*> Words) {
  Table t;
  for (const char* w : Words) t.push_back({w});
  return t;
}

}  // namespace

TEST(ViewSort, TextColumnsFollowCzechCollation) {
  TViewCase t(Column({"zebra", "čáp", "chléb", "hrad", "Cibule", "řeka", "ruka", "šíp", "sova", "Žába", "dům", "ahoj"}));
  t.view.HeaderClick(0, false);
  EXPECT_EQ(t.Shown(), (std::vector<std::string>{"ahoj", "Cibule", "čáp", "dům", "hrad", "chléb", "ruka", "řeka",
                                                 "sova", "šíp", "zebra", "Žába"}));
  t.view.HeaderClick(0, false);  // again: descending
  EXPECT_EQ(t.Shown().front(), "Žába");
  EXPECT_EQ(t.Shown().back(), "ahoj");
  EXPECT_EQ(t.view.SortBySwap(), std::vector<bool>{true});
}

// Text sorts by the interface language's collation, whatever the process's locale (the tests
// run in C.UTF-8, where bytes would put "Zebra" before "good"): English ignores case, Czech puts
// Č after C and Ch after H; a change of the language sorts anew.
TEST(ViewSort, TextColumnsFollowTheInterfaceLanguage) {
  TestApp();
  Table rows = Column({"Sounds/Zebra.wav", "Sounds/good.wav", "Sounds/Apple.wav", "čáp", "chléb", "hrad", "cibule"});
  TDView view;
  view.resize(400, 300);
  view.AddColumn("File", 200);
  view.OnGetData = [&](TDView*, std::string& Data, int, int Row, const TRect&) { Data = rows[std::size_t(Row)][0]; };
  view.SetRowCount(int(rows.size()));
  const auto shown = [&] {
    std::vector<std::string> out;
    for (int p = 0; p < view.VisibleRowCount(); ++p) out.push_back(rows[std::size_t(view.RowOrder()[std::size_t(p)])][0]);
    return out;
  };
  view.SetSort({0}, {false});
  EXPECT_EQ(shown(), (std::vector<std::string>{"čáp", "chléb", "cibule", "hrad", "Sounds/Apple.wav", "Sounds/good.wav",
                                               "Sounds/Zebra.wav"}));
  {
    TInterfaceLanguage czech("Czech");
    view.SetSort({0}, {false});
    EXPECT_EQ(shown(), (std::vector<std::string>{"cibule", "čáp", "hrad", "chléb", "Sounds/Apple.wav",
                                                 "Sounds/good.wav", "Sounds/Zebra.wav"}));
  }
}

TEST(ViewSort, NumbersAsTextAndAsTypedValues) {
  TViewCase t(Column({"9", "10", "100", "-1", "2"}));
  t.view.HeaderClick(0, false);
  EXPECT_EQ(t.Shown(), (std::vector<std::string>{"-1", "10", "100", "2", "9"}));

  // The same numbers as typed values sort as numbers; the kind of row 0 decides.
  const std::vector<std::int32_t> ints = {9, 10, 100, -1, 2};
  const std::vector<double> reals = {0.5, -2.25, 1e10, 3, 0.25};
  const std::vector<std::int64_t> bigs = {5'000'000'000, -1, 4'000'000'000, 0, 7};
  struct Case {
    int column;
    std::vector<int> order;
  } cases[] = {{0, {3, 4, 0, 1, 2}}, {1, {1, 4, 0, 3, 2}}, {2, {1, 3, 4, 2, 0}}};
  for (const Case& c : cases) {
    TDView view;
    view.resize(300, 200);
    for (int i = 0; i < 3; ++i) view.AddColumn("N", 50);
    view.OnGetDataEx = [&](TDView*, TCellValue& Data, int Col, int Row, const TRect&) {
      if (Col == 0) Data = ints[std::size_t(Row)];
      if (Col == 1) Data = reals[std::size_t(Row)];
      if (Col == 2) Data = bigs[std::size_t(Row)];
    };
    view.SetRowCount(5);
    view.SetSort({c.column}, {false});
    EXPECT_EQ(std::vector<int>(view.RowOrder().begin(), view.RowOrder().begin() + 5), c.order) << c.column;
  }
}

TEST(ViewSort, EqualKeysKeepTheirOrderAndASecondKeyOrdersWithinTheFirst) {
  //            0            1            2            3            4            5
  TViewCase t(Table{{"b", "2"}, {"a", "1"}, {"b", "1"}, {"a", "2"}, {"b", "1"}, {"a", "1"}});
  t.view.SetSort({0}, {false});
  EXPECT_EQ(std::vector<int>(t.view.RowOrder().begin(), t.view.RowOrder().begin() + 6),
            (std::vector<int>{1, 3, 5, 0, 2, 4}));
  // First key descending, second ascending: within each equal first key the second ascends,
  // and rows equal in both keys keep their order.
  t.view.SetSort({0, 1}, {true, false});
  EXPECT_EQ(std::vector<int>(t.view.RowOrder().begin(), t.view.RowOrder().begin() + 6),
            (std::vector<int>{2, 4, 0, 1, 5, 3}));
  t.view.SetSort({0, 1}, {false, true});
  EXPECT_EQ(std::vector<int>(t.view.RowOrder().begin(), t.view.RowOrder().begin() + 6),
            (std::vector<int>{3, 1, 5, 0, 2, 4}));
}

TEST(ViewSort, HeaderClicksToggleAndCtrlAddsKeys) {
  TViewCase t(Table{{"b", "x"}, {"a", "y"}});
  t.view.HeaderClick(0, false);
  EXPECT_EQ(t.view.SortBy(), std::vector<int>{0});
  EXPECT_EQ(t.view.SortBySwap(), std::vector<bool>{false});
  t.view.HeaderClick(0, false);
  EXPECT_EQ(t.view.SortBySwap(), std::vector<bool>{true});
  t.view.HeaderClick(1, true);
  EXPECT_EQ(t.view.SortBy(), (std::vector<int>{0, 1}));
  EXPECT_EQ(t.view.SortBySwap(), (std::vector<bool>{true, false}));
  t.view.HeaderClick(1, true);  // a key column toggles
  EXPECT_EQ(t.view.SortBySwap(), (std::vector<bool>{true, true}));
  t.view.HeaderClick(1, false);  // plain click: the only key, ascending
  EXPECT_EQ(t.view.SortBy(), std::vector<int>{1});
  EXPECT_EQ(t.view.SortBySwap(), std::vector<bool>{false});
  t.view.Column(0).Sortable = false;
  t.view.HeaderClick(0, false);
  EXPECT_EQ(t.view.SortBy(), std::vector<int>{1});

  // A click through the mouse: press and release on the header without moving.
  const QPoint header(t.view.ColumnLeft(0) + 30, t.view.RowHeight() / 2);
  t.view.Column(0).Sortable = true;
  QTest::mouseClick(&t.view, Qt::LeftButton, Qt::NoModifier, header);
  EXPECT_EQ(t.view.SortBy(), std::vector<int>{0});
  QTest::mouseClick(&t.view, Qt::LeftButton, Qt::ControlModifier, QPoint(t.view.ColumnLeft(1) + 30, 5));
  EXPECT_EQ(t.view.SortBy(), (std::vector<int>{0, 1}));
}

TEST(ViewSort, OnColumnClickSortsAndTheViewReversesForDescending) {
  TViewCase t(Column({"c", "a", "b"}));
  int calls = 0;
  t.view.OnColumnClick = [&](TDView* Sender, const TColumn&) {
    ++calls;
    EXPECT_EQ(Sender->SortColumn(), 0);
    std::sort(Sender->RowOrder().begin(), Sender->RowOrder().begin() + Sender->VisibleRowCount(),
              [&](int a, int b) { return t.rows[std::size_t(a)][0] < t.rows[std::size_t(b)][0]; });
  };
  t.view.SetSort({0}, {true});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(t.Shown(), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(ViewSelection, KeysMoveSelectAndExtend) {
  TViewCase t(Column({"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}));
  t.view.SelectCell(0, 2, Qt::NoModifier);
  EXPECT_EQ(t.SelectedRows(), std::vector<int>{2});
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int focused;
    std::vector<int> selected;
  } steps[] = {
      {Qt::Key_Down, Qt::NoModifier, 3, {3}},
      {Qt::Key_Down, Qt::ShiftModifier, 4, {3, 4}},
      {Qt::Key_Down, Qt::ShiftModifier, 5, {3, 4, 5}},
      {Qt::Key_Up, Qt::ShiftModifier, 4, {3, 4}},
      {Qt::Key_Space, Qt::ControlModifier, 4, {3}},     // toggles the focused row only
      {Qt::Key_Space, Qt::ControlModifier, 4, {3, 4}},
      {Qt::Key_Home, Qt::NoModifier, 0, {0}},
      {Qt::Key_Up, Qt::NoModifier, 0, {0}},              // clamped at the top
      {Qt::Key_End, Qt::NoModifier, 9, {9}},
      {Qt::Key_Down, Qt::NoModifier, 9, {9}},            // and at the bottom
      {Qt::Key_Home, Qt::ShiftModifier, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Step& s : steps) {
    t.Key(s.key, s.mods);
    EXPECT_EQ(t.view.FocusedRow(), s.focused) << s.key;
    EXPECT_EQ(t.SelectedRows(), s.selected) << s.key;
  }
  t.Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(t.view.SelectedCount(), 10);
}

TEST(ViewSelection, PageKeysMoveByTheRowsInView) {
  Table rows;
  for (int i = 0; i < 200; ++i) rows.push_back({"row " + std::to_string(i)});
  TViewCase t(rows);
  const int page = (t.view.VisibleHeight() - t.view.RowHeight()) / t.view.RowHeight();
  ASSERT_GT(page, 2);
  t.view.SelectCell(0, 0, Qt::NoModifier);
  t.Key(Qt::Key_PageDown);
  EXPECT_EQ(t.view.FocusedRow(), page);
  // The focused row is in view below the header.
  const int top = (page + 1) * t.view.RowHeight() - t.view.OffsetY();
  EXPECT_GE(top, t.view.RowHeight());
  EXPECT_LE(top + t.view.RowHeight(), t.view.VisibleHeight());
  t.Key(Qt::Key_End);
  EXPECT_EQ(t.view.FocusedRow(), 199);
  EXPECT_EQ(t.view.OffsetY(), t.view.MaxOffsetY());
  t.Key(Qt::Key_PageUp);
  EXPECT_EQ(t.view.FocusedRow(), 199 - page);
}

TEST(ViewSelection, MouseClicksSelectAndARightClickKeepsTheSelection) {
  TViewCase t(Column({"a", "b", "c", "d"}));
  QTest::mouseClick(&t.view, Qt::LeftButton, Qt::NoModifier, t.CellPoint(0, 1));
  EXPECT_EQ(t.SelectedRows(), std::vector<int>{1});
  QTest::mouseClick(&t.view, Qt::LeftButton, Qt::ShiftModifier, t.CellPoint(0, 3));
  EXPECT_EQ(t.SelectedRows(), (std::vector<int>{1, 2, 3}));
  QTest::mouseClick(&t.view, Qt::RightButton, Qt::NoModifier, t.CellPoint(0, 2));
  EXPECT_EQ(t.SelectedRows(), (std::vector<int>{1, 2, 3}));
  QTest::mouseClick(&t.view, Qt::RightButton, Qt::NoModifier, t.CellPoint(0, 0));
  EXPECT_EQ(t.SelectedRows(), std::vector<int>{0});
  QTest::mouseClick(&t.view, Qt::LeftButton, Qt::ControlModifier, t.CellPoint(0, 2));
  EXPECT_EQ(t.SelectedRows(), (std::vector<int>{0, 2}));
  // Below the rows: deselect all.
  QTest::mouseClick(&t.view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 280));
  EXPECT_TRUE(t.SelectedRows().empty());
}

TEST(ViewSearch, TypingSelectsByPrefixAndARepeatedLetterCycles) {
  TViewCase t(Column({"Xylo", "abeceda", "Anna", "Abbey", "kočka", "Alois", "ABC"}));
  t.view.SelectCell(0, 0, Qt::NoModifier);
  t.Type("ab");
  EXPECT_EQ(t.view.FocusedRow(), 1);  // the first after the focus starting with "AB"
  t.Key(Qt::Key_Escape);
  EXPECT_EQ(t.view.SearchText(), "");
  t.view.SelectCell(0, 0, Qt::NoModifier);
  std::vector<int> seen;
  for (int i = 0; i < 6; ++i) {
    t.Type("a");
    seen.push_back(t.view.FocusedRow());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 5, 6, 1}));
  // Diacritics compare upper-cased, not stripped.
  t.view.SelectCell(0, 0, Qt::NoModifier);
  t.view.SearchKey("K");
  t.view.SearchKey("O");
  t.view.SearchKey("Č");
  EXPECT_EQ(t.view.FocusedRow(), 4);
  // No match: the search text starts again from the last character.
  t.view.SearchKey("q");
  EXPECT_EQ(t.view.SearchText(), "q");
  EXPECT_EQ(t.view.FocusedRow(), 4);
}

// With nothing clicked yet the first shown column is searched, so the keyboard alone finds a
// row; a pause of more than a second starts a new word, as list views do.
TEST(ViewSearch, TheKeyboardAloneSearchesAndAPauseStartsAfresh) {
  TViewCase t(Table{{"", "Xylo"}, {"", "Banán"}, {"", "Anna"}, {"", "Auto"}, {"", "Bota"}});
  ASSERT_FALSE(t.view.Column(0).HasData);  // the first column is empty and not shown
  ASSERT_EQ(t.view.FocusedColumn(), -1);
  t.Type("au");
  EXPECT_EQ(t.view.FocusedRow(), 3);
  EXPECT_EQ(t.view.FocusedColumn(), 1);

  using namespace std::chrono_literals;
  const auto start = TDView::TSearchClock::now() + 10s;
  t.view.SearchKey("b", start);
  EXPECT_EQ(t.view.FocusedRow(), 4) << "a pause, so the search is for \"b\" after Auto";
  t.view.SearchKey("a", start + 900ms);
  EXPECT_EQ(t.view.SearchText(), "ba");
  EXPECT_EQ(t.view.FocusedRow(), 1);  // "Banán", wrapping round
  t.view.SearchKey("x", start + 900ms + 1100ms);
  EXPECT_EQ(t.view.SearchText(), "x");
  EXPECT_EQ(t.view.FocusedRow(), 0);
}

TEST(ViewColumns, EdgesAreFoundWithinFourPixelsAndTheNearestWins) {
  TViewCase t(Table{{"a", "b", "c"}});
  t.view.Column(1).Width = 6;
  t.view.UpdateColumnWidths();
  // Right edges (last pixel) at 79, 85 and 165.
  struct Case {
    int x;
    int edge;
  } cases[] = {{79, 0}, {75, 0}, {74, -1}, {83, 1} /* 4 from 79, 2 from 85 */, {82, 0} /* a tie: the first */,
               {85, 1}, {89, 1}, {90, -1}, {165, 2}, {170, -1}, {40, -1}};
  for (const Case& c : cases) EXPECT_EQ(t.view.ColumnEdgeAt(c.x), c.edge) << c.x;
  EXPECT_EQ(t.view.HitTestCell(79, 3).Kind, hkColumnEdge);
  EXPECT_EQ(t.view.HitTestCell(40, 3).Kind, hkHeader);
  EXPECT_EQ(t.view.HitTestCell(40, t.view.RowHeight() + 2).Kind, hkCell);
  EXPECT_EQ(t.view.HitTestCell(40, t.view.RowHeight() * 3).Kind, hkNothing);
}

TEST(ViewColumns, DraggingAnEdgeResizesEscRestoresAndADoubleClickFits) {
  TViewCase t(Table{{"a very long text that needs room", "b"}});
  t.view.FillBitmap();  // AutoWidth from the paint
  const int edge = t.view.ColumnLeft(0) + t.view.Column(0).RealWidth - 1;
  const int y = t.view.RowHeight() / 2;
  QTest::mousePress(&t.view, Qt::LeftButton, Qt::NoModifier, QPoint(edge, y));
  ASSERT_TRUE(t.view.ResizingColumn());
  QTest::mouseMove(&t.view, QPoint(edge + 30, y));
  EXPECT_EQ(t.view.Column(0).Width, 110);
  QTest::mouseMove(&t.view, QPoint(2, y));
  EXPECT_EQ(t.view.Column(0).Width, 3);  // never below 3
  t.Key(Qt::Key_Escape);
  EXPECT_EQ(t.view.Column(0).Width, 80);
  QTest::mouseRelease(&t.view, Qt::LeftButton, Qt::NoModifier, QPoint(2, y));

  QTest::mouseDClick(&t.view, Qt::LeftButton, Qt::NoModifier, QPoint(edge, y));
  EXPECT_EQ(t.view.Column(0).Width, t.view.Column(0).AutoWidth);
  EXPECT_GT(t.view.Column(0).Width, 100);
}

TEST(ViewColumns, AHeaderDraggedOntoAnotherMovesTheColumn) {
  TViewCase t(Table{{"a", "b", "c"}});
  const int y = t.view.RowHeight() / 2;
  QTest::mousePress(&t.view, Qt::LeftButton, Qt::NoModifier, QPoint(20, y));
  QTest::mouseMove(&t.view, QPoint(200, y));
  QTest::mouseRelease(&t.view, Qt::LeftButton, Qt::NoModifier, QPoint(200, y));
  EXPECT_EQ(t.view.ColumnOrder(), (std::vector<int>{1, 2, 0}));
  EXPECT_TRUE(t.view.SortBy().empty());  // a drag is no click
}

TEST(ViewColumns, EmptyColumnsAreHiddenOnlyWhenThereIsData) {
  TViewCase t(Table{{"a", "", "c"}, {"b", "", ""}});
  EXPECT_TRUE(t.view.Column(0).HasData);
  EXPECT_FALSE(t.view.Column(1).HasData);
  EXPECT_TRUE(t.view.Column(2).HasData);
  EXPECT_EQ(t.view.ContentWidth(), 160);

  TDView bare;
  bare.AddColumn("x", 50);
  bare.AddColumn("y", 50);
  bare.SetRowCount(3);
  bare.DataChanged();
  EXPECT_TRUE(bare.Column(0).HasData && bare.Column(1).HasData);
}

TEST(ViewOptions, ColumnSettingsRoundTripThroughAnOptionsFile) {
  const std::string file = std::string(LETTRINO_BINARY_DIR) + "/testhome/view-options.ini";
  std::remove(file.c_str());
  TDIniFile ini(file);
  TestApp();
  QWidget parent;
  parent.setObjectName("fSounds");
  {
    TViewCase t(Table{{"a", "b", "c"}});
    t.view.setParent(&parent);
    t.view.setObjectName("DViewSounds");
    t.view.Column(1).Width = 33;
    t.view.MoveColumn(2, 0);
    t.view.SetSort({2, 0}, {true, false});
    ini.WriteString("fSounds.DViewSounds", "Stale", "1");
    t.view.RWOptions(ini, true);
    t.view.setParent(nullptr);
  }
  const std::string s = "fSounds.DViewSounds";
  EXPECT_EQ(ini.ReadString(s, "Stale", "gone"), "gone");  // the section is emptied first
  EXPECT_EQ(ini.ReadString(s, "SortByCount", ""), "2");
  EXPECT_EQ(ini.ReadString(s, "SortBy", ""), "2");
  EXPECT_EQ(ini.ReadString(s, "SortBy1", ""), "0");
  EXPECT_EQ(ini.ReadNum(s, "Width1", 0), 33);
  EXPECT_EQ(ini.ReadNum(s, "Order0", -1), 2);
  EXPECT_TRUE(ini.ValueExists(s, "Zoom"));

  TViewCase t(Table{{"a", "b", "c"}});
  t.view.setParent(&parent);
  t.view.setObjectName("DViewSounds");
  t.view.RWOptions(ini, false);
  EXPECT_EQ(t.view.Column(1).Width, 33);
  EXPECT_EQ(t.view.ColumnOrder(), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(t.view.SortBy(), (std::vector<int>{2, 0}));
  EXPECT_EQ(t.view.SortBySwap(), (std::vector<bool>{true, false}));

  // Repeated and out-of-range orders and sort columns are mended.
  struct Case {
    std::vector<int> stored, read;
  } cases[] = {{{2, 2, 0}, {2, 0, 1}}, {{9, -4, 1}, {2, 0, 1}}, {{1, 1, 1}, {1, 0, 2}}};
  for (const Case& c : cases) {
    for (int p = 0; p < 3; ++p) ini.WriteNum(s, "Order" + std::to_string(p), c.stored[std::size_t(p)]);
    ini.WriteNum(s, "SortByCount", 3);
    ini.WriteNum(s, "SortBy", 7);
    ini.WriteNum(s, "SortBy1", 1);
    ini.WriteNum(s, "SortBy2", 1);
    t.view.RWOptions(ini, false);
    EXPECT_EQ(t.view.ColumnOrder(), c.read);
    EXPECT_EQ(t.view.SortBy(), std::vector<int>{1});
  }

  // Widths beyond any screen are cut, so that every column stays within the content's reach.
  for (const char* stored : {"2000000000", "2147483647", "-5"}) {
    ini.WriteString(s, "Width0", stored);
    t.view.RWOptions(ini, false);
    EXPECT_GE(t.view.Column(0).Width, 0) << stored;
    EXPECT_LE(t.view.Column(0).Width, MaxColumnWidth) << stored;
    int right = 0;
    for (int p = 0; p < 3; ++p) right = std::max(right, t.view.ColumnLeft(p) + t.view.Column(t.view.ColumnOrder()[std::size_t(p)]).RealWidth);
    EXPECT_EQ(t.view.ContentWidth(), right) << stored;
    t.view.SetOffset(t.view.ContentWidth(), 0);
    EXPECT_EQ(t.view.OffsetX(), std::max(0, t.view.ContentWidth() - t.view.VisibleWidth()))
        << stored << ": the last column cannot be reached";
  }
  t.view.setParent(nullptr);
}

TEST(ViewCopy, SelectedRowsGoToTheClipboardInVisibleOrder) {
  TViewCase t(Table{{"b", "", "2"}, {"a", "", "1"}, {"c", "", "3"}});
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->setText("untouched");
  t.view.CopyToClipboard();
  EXPECT_EQ(clipboard->text().toStdString(), "untouched");
  t.view.SetSort({0}, {false});
  t.view.SelectAll();
  t.Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text().toStdString(), "a\t1\r\nb\t2\r\nc\t3\r\n");
}

TEST(ViewFilter, OnlyMatchingRowsStayAndAChangeFiltersAgain) {
  struct Contains : TRowFilter {
    std::string pattern;
    bool IsEmpty() const override { return pattern.empty(); }
    bool Matches(const std::string& Text) const override { return Text.find(pattern) != std::string::npos; }
  };
  TViewCase t(Table{{"apple", "red"}, {"pear", "green"}, {"plum", "red"}, {"grape", "green"}});
  t.view.SetSort({0}, {false});
  auto filter = std::make_unique<Contains>();
  Contains* f = filter.get();
  t.view.SetFilter(std::move(filter));
  EXPECT_EQ(t.view.VisibleRowCount(), 4);
  f->pattern = "re";
  f->OnChange();
  EXPECT_EQ(t.Shown(), (std::vector<std::string>{"apple", "grape", "pear", "plum"}));  // every row has "re" somewhere
  f->pattern = "pl";
  f->OnChange();
  EXPECT_EQ(t.Shown(), (std::vector<std::string>{"apple", "plum"}));
  EXPECT_EQ(t.view.IndexOfRow(1), -1);
  EXPECT_EQ(t.view.ContentHeight(), 3 * t.view.RowHeight());
}

// Filtering a sorted view keeps the sort, and every change of the data, of the rows or of the
// filter's preparation is seen at the next filtering.
TEST(ViewFilter, ASortedViewStaysSortedAndChangesAreSeen) {
  // Compares in upper case when Upper is set; the stamp tells the view which.
  struct Prefix : TRowFilter {
    std::string pattern;
    bool upper = false;
    bool IsEmpty() const override { return pattern.empty(); }
    bool Matches(const std::string& Text) const override {
      std::string prepared;
      Prepare(Text, prepared);
      return MatchesPrepared(prepared);
    }
    std::uint64_t PrepareStamp() const override { return upper ? 1 : 0; }
    void Prepare(std::string_view Text, std::string& Out) const override {
      Out.assign(Text);
      if (upper)
        for (char& c : Out) c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    bool MatchesPrepared(std::string_view Prepared) const override { return Prepared.starts_with(pattern); }
  };
  TViewCase t(Table{{"plum", "2"}, {"pear", "1"}, {"apple", "3"}, {"Plane", "1"}, {"grape", "2"}});
  t.view.SetSort({1, 0}, {false, true});
  EXPECT_EQ(t.Shown(), (std::vector<std::string>{"Plane", "pear", "plum", "grape", "apple"}));
  auto owned = std::make_unique<Prefix>();
  Prefix* f = owned.get();
  t.view.SetFilter(std::move(owned));
  const auto filter = [&](const std::string& Pattern, bool Upper) {
    f->pattern = Pattern;
    f->upper = Upper;
    f->OnChange();
    return t.Shown();
  };
  EXPECT_EQ(filter("p", false), (std::vector<std::string>{"pear", "plum"}));
  EXPECT_EQ(filter("P", true), (std::vector<std::string>{"Plane", "pear", "plum"}));
  EXPECT_EQ(filter("", true), (std::vector<std::string>{"Plane", "pear", "plum", "grape", "apple"}));
  // The owner's data changes: new texts and a row more.
  t.rows[2] = {"prune", "0"};
  t.rows.push_back({"peach", "3"});
  t.view.SetRowCount(int(t.rows.size()));
  t.view.DataChanged();
  EXPECT_EQ(filter("P", true), (std::vector<std::string>{"prune", "Plane", "pear", "plum", "peach"}));
  t.view.SetSort({0}, {false});
  EXPECT_EQ(filter("PL", true), (std::vector<std::string>{"Plane", "plum"}));
}

// A view with an OnDblClick opens a row with Enter, which a dialog's default button (a Return
// shortcut of the window) would otherwise take; without one, Enter is the dialog's.
TEST(ViewKeys, EnterOpensARowBeforeTheDefaultButtonTakesIt) {
  TestApp();
  for (const bool opens : {true, false}) {
    QDialog window;
    auto* view = new TDView(&window);
    view->resize(300, 200);
    view->AddColumn("Name", 100);
    view->OnGetData = [](TDView*, std::string& Data, int, int, const TRect&) { Data = "row"; };
    int opened = 0, defaulted = 0;
    if (opens) view->OnDblClick = [&](TDView*) { ++opened; };
    auto* button = new QShortcut(QKeySequence(Qt::Key_Return), &window);
    QObject::connect(button, &QShortcut::activated, [&] { ++defaulted; });
    view->SetRowCount(3);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(opened, opens ? 1 : 0);
    EXPECT_EQ(defaulted, opens ? 0 : 1);
  }
}

// With Scroll Lock on the movement keys scroll the view and the focus stays; with it off they
// move the focus.
TEST(ViewKeys, ScrollLockScrollsInsteadOfMoving) {
  Table rows;
  for (int i = 0; i < 100; ++i) rows.push_back({"row " + std::to_string(i)});
  TViewCase t(rows);
  bool locked = true;
  const auto saved = ScrollLockState;
  static bool* lock = nullptr;
  lock = &locked;
  ScrollLockState = [] { return *lock; };
  t.view.SelectCell(0, 2, Qt::NoModifier);
  const int rh = t.view.RowHeight();
  const int page = (t.view.VisibleHeight() - rh) / rh;
  struct Step {
    Qt::Key key;
    int offset;  // in rows
  };
  const std::vector<Step> steps = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_PageDown, 1 + page},
                                   {Qt::Key_PageUp, 1}, {Qt::Key_Home, 0}};
  for (const Step& s : steps) {
    t.Key(s.key);
    EXPECT_EQ(t.view.OffsetY(), s.offset * rh) << s.key;
    EXPECT_EQ(t.view.FocusedRow(), 2) << s.key;
  }
  t.Key(Qt::Key_End);
  EXPECT_EQ(t.view.OffsetY(), t.view.ContentHeight() - t.view.VisibleHeight());
  EXPECT_EQ(t.view.FocusedRow(), 2);
  locked = false;
  t.Key(Qt::Key_Down);
  EXPECT_EQ(t.view.FocusedRow(), 3);
  ScrollLockState = saved;
  // Offscreen there is no keyboard to ask: never on.
  EXPECT_FALSE(SystemScrollLockState());
}

TEST(ViewPaint, OnlyVisibleRowsAreAskedAndAThrowingCellIsLoggedNotFatal) {
  FakeLog log;
  Table rows;
  for (int i = 0; i < 100000; ++i) rows.push_back({"row " + std::to_string(i)});
  TViewCase t(rows);
  bool thrown = false;
  t.view.OnGetData = [&](TDView*, std::string& Data, int, int Row, const TRect&) {
    if (Row == 3) {
      thrown = true;
      throw std::runtime_error("cell 3");
    }
    Data = t.rows[std::size_t(Row)][0];
  };
  const std::uint64_t before = t.view.CellsFetched();
  t.view.Invalidate();
  t.view.FillBitmap();
  EXPECT_TRUE(thrown);
  EXPECT_LT(t.view.CellsFetched() - before, 40u);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_NE(log.lines.back().first.find("cell 3"), std::string::npos);
  // The scroll bar was still drawn after the failing cell.
  EXPECT_TRUE(t.view.VScrollBar());
}

TEST(ViewPaint, SelectedRowsAndTheSortMarkerAreDrawn) {
  TViewCase t(Column({"a", "b", "c"}));
  t.view.setFocus();
  t.view.SelectCell(0, 1, Qt::NoModifier);
  t.view.SetSort({0}, {false});
  t.view.FillBitmap();
  const TDBitmap& B = t.view.Bitmap();
  const int y1 = t.view.RowHeight() * 2 + 3;  // inside row 1, away from text
  const std::uint32_t selected = B.ScanLine(y1)[70] & 0xFFFFFF;
  const std::uint32_t plain = B.ScanLine(t.view.RowHeight() * 3 + 3)[70] & 0xFFFFFF;
  EXPECT_NE(selected, plain);
  // Right of the last column: the workspace colour.
  EXPECT_EQ(B.ScanLine(y1)[300] & 0xFFFFFF, B.ScanLine(t.view.RowHeight() * 10)[300] & 0xFFFFFF);
}

TEST(ViewPaint, AFontChangeOfOneCellDoesNotReachTheNextCellsOrTheHeader) {
  TViewCase t(Column({"struck", "plain", "plain"}));
  std::vector<TFontStyles> seen;
  t.view.OnGetData = [&](TDView* Sender, std::string& Data, int, int Row, const TRect& Rect) {
    Data = t.rows[std::size_t(Row)][0];
    if (Rect.Right <= Rect.Left) return;
    seen.push_back(Sender->Canvas().Font.Style);
    if (Row == 0) Sender->Canvas().Font.Style |= fsStrikeOut;
  };
  t.view.Invalidate();
  t.view.FillBitmap();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1] & fsStrikeOut, 0);
  EXPECT_EQ(seen[2] & fsStrikeOut, 0);
}

// Without the focus a selection takes the palette's inactive highlight, as the desktop's lists
// draw it; with the focus the highlight. Odd positions are a shade darker either way.
TEST(ViewPaint, ASelectionWithoutTheFocusTakesThePalettesInactiveHighlight) {
  TViewCase t(Column({"HHHH", "HHHH", "HHHH", "HHHH"}));
  QPalette p = t.view.palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(40, 160, 60));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(250, 250, 0));
  t.view.setPalette(p);
  t.view.SelectCell(0, 1, Qt::NoModifier);
  t.view.SelectCell(0, 2, Qt::ShiftModifier);
  // A bitmap pixel (blue in the low byte) of an RGB colour.
  const auto pixel = [](std::uint32_t R, std::uint32_t G, std::uint32_t B) { return (R << 16) | (G << 8) | B; };
  const auto asPixel = [](std::uint32_t Color) { return ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF); };
  const std::uint32_t highlight = ColorToRGB(clHighlight);
  struct TCase {
    bool focused;
    std::uint32_t back;      // TColor order: red in the low byte
    std::uint32_t text;      // bitmap pixel, or 0 when not looked for
  } cases[] = {
      {false, 0x3CA028, pixel(250, 250, 0)},
      {true, highlight, 0},
  };
  for (const TCase& c : cases) {
    QFocusEvent event(c.focused ? QEvent::FocusIn : QEvent::FocusOut);
    QApplication::sendEvent(&t.view, &event);
    t.view.Invalidate();
    t.view.FillBitmap();
    const TDBitmap& B = t.view.Bitmap();
    const int rh = t.view.RowHeight();
    // Right of the text, away from the focus frame.
    EXPECT_EQ(B.GetPixel(70, rh * 3 + 3) & 0xFFFFFF, asPixel(c.back)) << c.focused;
    EXPECT_EQ(B.GetPixel(70, rh * 2 + 3) & 0xFFFFFF, asPixel(ScaleColor(c.back, 63109))) << c.focused;
    EXPECT_EQ(B.GetPixel(70, rh * 4 + 3) & 0xFFFFFF, asPixel(ScaleColor(ColorToRGB(clWindow), 63109))) << "not selected";
    if (c.text != 0) {
      // Smoothed glyphs: the strokes' cores come within a few steps of the text colour.
      const auto near = [&](std::uint32_t P) {
        for (int shift : {0, 8, 16})
          if (std::abs(int((P >> shift) & 0xFF) - int((c.text >> shift) & 0xFF)) > 12) return false;
        return true;
      };
      int text = 0;
      for (int y = rh * 3; y < rh * 4; ++y)
        for (int x = 0; x < 60; ++x) text += near(B.GetPixel(x, y) & 0xFFFFFF);
      EXPECT_GT(text, 0) << "no text in the inactive highlighted text colour";
    }
  }
}
