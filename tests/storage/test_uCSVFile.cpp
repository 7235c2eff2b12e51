/*
 * Pins down how TCSVFile turns raw bytes into rows: separators, quotes, comments, row length and
 * decoding. A test writes its bytes into a temporary folder and reads them back through ReadAll,
 * or drives Open, ReadLine and Eof itself where return values and RowIndex matter. A column count
 * of 0 lets the line decide the row length.
 */
#include <gtest/gtest.h>

#include "storage/uCSVFile.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/fakes.h"

namespace {

using Row = std::vector<std::string>;

// A failed open gives the same empty result as a file without rows. The ReadLine check stays
// inside the loop because Eof can still be false when no row is left.
std::vector<Row> ReadAll(const std::string& name, int columns) {
  TCSVFile csv(columns);
  std::vector<Row> rows;
  if (!csv.Open(name)) return rows;
  for (Row row; !csv.Eof();)
    if (csv.ReadLine(row)) rows.push_back(row);
  return rows;
}

}  // namespace

TEST(CSVFile, SplitsFieldsAndQuotes) {
  struct Case {
    std::string line;
    Row fields;
  };
  const Case cases[] = {
      {"\"A\";\"x;y\"", {"A", "x;y"}},
      {"a,b", {"a", "b"}},
      {"a\tb;c,d", {"a", "b", "c", "d"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"a\"b\"c", {"abc"}},
      {"a\"b;c\"d;e", {"ab;cd", "e"}},
      {" a , b ", {" a ", " b "}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {"\"a,b", {"a,b"}},
      {"\"\"", {""}},
      {"x\"\"y", {"xy"}},
      {"čáp;ČÁP", {"čáp", "ČÁP"}},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    WriteRaw(dir / "c.csv", c.line + "\r\n");
    EXPECT_EQ(ReadAll(dir / "c.csv", 0), std::vector<Row>{c.fields}) << c.line;
  }
}

TEST(CSVFile, SkipsCommentsAndEmptyLinesAndCountsRows) {
  TempFolder dir;
  WriteRaw(dir / "c.csv", "# comment\n\na;1\n#x;y\n\rb;2\n\n");
  TCSVFile csv(0);
  ASSERT_TRUE(csv.Open(dir / "c.csv"));
  Row row;
  EXPECT_TRUE(csv.ReadLine(row));
  EXPECT_EQ(row, (Row{"a", "1"}));
  EXPECT_TRUE(csv.ReadLine(row));
  EXPECT_EQ(row, (Row{"b", "2"}));
  EXPECT_EQ(csv.RowIndex, 2);
  EXPECT_FALSE(csv.ReadLine(row));  // only empty lines were left
  EXPECT_TRUE(row.empty());
  EXPECT_TRUE(csv.Eof());
  csv.Close();
  EXPECT_TRUE(csv.Eof());
  EXPECT_FALSE(csv.ReadLine(row));
}

TEST(CSVFile, ColumnCountFixesTheRowLength) {
  TempFolder dir;
  // With two columns the c is dropped and the missing field after d is filled with an empty one.
  WriteRaw(dir / "c.csv", "a;b;c\nd\n");
  EXPECT_EQ(ReadAll(dir / "c.csv", 2), (std::vector<Row>{{"a", "b"}, {"d", ""}}));

  TCSVFile csv(3);
  WriteRaw(dir / "empty.csv", "#only a comment\n");
  ASSERT_TRUE(csv.Open(dir / "empty.csv"));
  Row row{"stale"};
  EXPECT_FALSE(csv.ReadLine(row));
  EXPECT_EQ(row, (Row{"", "", ""}));
}

TEST(CSVFile, RowsKeepAtMost255Fields) {
  TempFolder dir;
  std::string line;
  // 300 numbers with a comma after each make 301 fields, so the cut leaves 0 to 254.
  for (int i = 0; i < 300; ++i) line += std::to_string(i) + ",";
  WriteRaw(dir / "wide.csv", line + "\n");
  const std::vector<Row> rows = ReadAll(dir / "wide.csv", 0);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 255u);
  EXPECT_EQ(rows[0][254], "254");
}

TEST(CSVFile, ReadsLegacyWindows1250Content) {
  EXPECT_EQ(ReadAll(LETTRINO_FIXTURES "/storage/legacy.csv", 2),
            (std::vector<Row>{{"A", "čáp"}, {"B", "bába, \"teta\""}}));
}

TEST(CSVFile, MarkedFileKeepsEveryGoodCharacter) {
  TempFolder dir;
  // The mark settles UTF-8 for the whole file, so the lone E9 becomes U+FFFD and not the
  // windows-1250 é.
  WriteRaw(dir / "m.csv", "\xEF\xBB\xBF\xEF\xBB\xBF" "A;Čáp\r\nB;caf\xE9\r\n");
  EXPECT_EQ(ReadAll(dir / "m.csv", 2), (std::vector<Row>{{"A", "Čáp"}, {"B", "caf\xEF\xBF\xBD"}}));
}

TEST(CSVFile, MissingFileIsNotOpen) {
  FakeLog log;
  FakeDialog dialog;
  TCSVFile csv(2);
  EXPECT_FALSE(csv.Open("/nonexistent-lettrino/x.csv"));
  EXPECT_TRUE(csv.Eof());
  Row row;
  // Nothing is open, so the row is empty, not padded to two columns.
  EXPECT_FALSE(csv.ReadLine(row));
  EXPECT_TRUE(row.empty());
  EXPECT_EQ(dialog.shown.size(), 1u);
}
