#include "storage/uCSVFile.h"

bool TCSVFile::Open(const std::string& FileName) {
  RowIndex = 0;
  return FFile.Open(FileName, fmReadOnly, ffSequentialScan);
}

void TCSVFile::Close() {
  if (FFile.Opened()) FFile.Close();
}

bool TCSVFile::ReadLine(std::vector<std::string>& Row) {
  Row.clear();
  if (!FFile.Opened()) return false;
  const std::size_t fixed = ColumnCount > 0 ? static_cast<std::size_t>(ColumnCount) : 0;
  Row.resize(fixed);

  for (;;) {
    if (!FFile.ReadLine(FLine)) return false;
    if (!FLine.empty() && FLine[0] != '#') break;
  }

  std::size_t index = 0;
  std::string field;
  auto store = [&]() {
    if (fixed > 0) {
      if (index < fixed) Row[index] = std::move(field);
    } else if (index < static_cast<std::size_t>(MaxColumns)) {
      Row.resize(index + 1);
      Row[index] = std::move(field);
    }
    field.clear();
    ++index;
  };

  bool quoted = false;
  const std::size_t n = FLine.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = FLine[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < n && FLine[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '\t' || c == ',' || c == ';') {
      store();
    } else if (c == '"') {
      quoted = true;
    } else {
      field += c;
    }
  }
  store();
  ++RowIndex;
  return true;
}
