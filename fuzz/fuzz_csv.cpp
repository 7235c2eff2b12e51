// Rows and lines of arbitrary file content: the CSV reader and the buffered file's line reading
// (marks, windows, legacy text) must never read outside their buffers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "storage/uCSVFile.h"
#include "storage/uCharset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const std::string path = [] {
    char folder[] = "/tmp/lettrino-fuzz-csv-XXXXXX";
    return std::string(mkdtemp(folder)) + "/input.csv";
  }();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(Data),
                                                                static_cast<std::streamsize>(Size));
  const int columns = Size > 0 ? Data[0] % 4 : 0;
  TCSVFile csv(columns);
  std::vector<std::string> row;
  if (csv.Open(path))
    while (!csv.Eof()) csv.ReadLine(row);
  std::string text(reinterpret_cast<const char*>(Data), Size);
  std::string ascii = ConvertToASCII(DecodeSystemText(text));
  if (!IsValidUTF8(UpperCaseCz(DecodeSystemText(text)))) std::abort();
  return static_cast<int>(ascii.size() & 0);
}
