// Messages of the expression parser and the tokenizer, each with its place in the text, kept in
// a list that the caller owns and may show.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/uTypes.h"

struct TParserMessage {
  int FileIndex = 0;
  int Line = 0;         // 0-based
  int StartColumn = 0;  // 0-based, in bytes of the line
  int EndColumn = 0;
  std::string Text;
  TMessageLevel Level = mlError;
  bool operator==(const TParserMessage&) const = default;
};

// An integer in a message (line, column, argument count), written in the regional style.
std::string MessageNumber(long long Value);

class TParserMessages {
 public:
  void Add(int FileIndex, int Line, int StartColumn, int EndColumn, const std::string& Text,
           TMessageLevel Level);
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  const TParserMessage& operator[](int Index) const { return FItems[static_cast<std::size_t>(Index)]; }
  const std::vector<TParserMessage>& Items() const { return FItems; }

  // "[Error] (1, 3..5): text", the level in the user's language, the numbers in the regional
  // style.
  static std::string MessageToStr(const TParserMessage& Message);
  // Every message by MessageToStr, CR LF between them and none after the last.
  std::string GetText() const;
  // Replaces the list's lines with one line per message.
  void ToStrings(std::vector<std::string>& List) const;

 private:
  std::vector<TParserMessage> FItems;
};
