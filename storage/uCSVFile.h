// Rows of comma-, semicolon- or tab-separated fields, one row per text line. Fields may be in
// double quotes (a doubled quote inside is one quote); lines beginning with "#" and empty
// lines are skipped. A line break inside quotes is not supported.
#pragma once

#include <string>
#include <vector>

#include "storage/uFile.h"

class TCSVFile {
 public:
  // A row has at most this many fields when ColumnCount is 0.
  static constexpr int MaxColumns = 255;

  // ColumnCount 0: a row has as many fields as its line.
  explicit TCSVFile(int ColumnCount = 0) : ColumnCount(ColumnCount) {}
  ~TCSVFile() { Close(); }
  TCSVFile(const TCSVFile&) = delete;
  TCSVFile& operator=(const TCSVFile&) = delete;

  bool Open(const std::string& FileName);
  // Fills Row with the next row; at the end of the file Row holds ColumnCount empty strings
  // and the result is false.
  bool ReadLine(std::vector<std::string>& Row);
  bool Eof() const { return !FFile.Opened() || FFile.Eof(); }
  void Close();

  TFile& File() { return FFile; }

  int ColumnCount;
  int RowIndex = 0;  // rows returned so far

 private:
  TFile FFile;
  std::string FLine;
};
