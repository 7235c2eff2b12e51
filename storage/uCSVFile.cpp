#include "storage/uCSVFile.h"

#include <array>

namespace {

// Tab, comma and semicolon separate fields (all three at once); a double quote starts or ends
// quoting.
constexpr std::array<bool, 256> Special = [] {
  std::array<bool, 256> t{};
  t['\t'] = t[','] = t[';'] = t['"'] = true;
  return t;
}();

}  // namespace

bool TCSVFile::Open(const std::string& FileName) {
  RowIndex = 0;
  return FFile.Open(FileName, fmReadOnly, ffSequentialScan);
}

void TCSVFile::Close() {
  if (FFile.Opened()) FFile.Close();
}

bool TCSVFile::ReadLine(std::vector<std::string>& Row) {
  if (!FFile.Opened()) {
    Row.clear();
    return false;
  }
  const std::size_t fixed = ColumnCount > 0 ? static_cast<std::size_t>(ColumnCount) : 0;

  bool found = false;
  while (FFile.ReadLine(FLine)) {
    if (!FLine.empty() && FLine[0] != '#') {
      found = true;
      break;
    }
  }
  if (!found) {
    Row.assign(fixed, std::string());
    return false;
  }

  // The strings of the previous row are reused, so that a row costs no allocation once the
  // fields have grown to their usual length.
  if (fixed > 0) Row.resize(fixed);
  auto slot = [&](std::size_t index) -> std::string* {
    if (fixed > 0) return index < fixed ? &Row[index] : nullptr;
    if (index >= static_cast<std::size_t>(MaxColumns)) return nullptr;
    if (index >= Row.size()) Row.emplace_back();
    return &Row[index];
  };

  const char* s = FLine.data();
  const std::size_t n = FLine.size();
  std::size_t i = 0;
  std::size_t index = 0;
  std::string* field = slot(0);
  if (field) field->clear();
  bool quoted = false;
  while (i < n) {
    std::size_t j = i;
    if (!quoted) {
      while (j < n && !Special[static_cast<unsigned char>(s[j])]) ++j;
      if (field) field->append(s + i, j - i);
      if (j == n) break;
      if (s[j] == '"') {
        quoted = true;  // the quote itself is dropped
      } else {
        field = slot(++index);
        if (field) field->clear();
      }
      i = j + 1;
    } else {
      while (j < n && s[j] != '"') ++j;
      if (field) field->append(s + i, j - i);
      if (j == n) break;
      if (j + 1 < n && s[j + 1] == '"') {
        if (field) *field += '"';
        i = j + 2;
      } else {
        quoted = false;
        i = j + 1;
      }
    }
  }
  const std::size_t count = index + 1;
  if (fixed > 0) {
    for (std::size_t k = count; k < fixed; ++k) Row[k].clear();
  } else {
    Row.resize(std::min(count, static_cast<std::size_t>(MaxColumns)));
  }
  ++RowIndex;
  return true;
}
