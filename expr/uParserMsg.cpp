/*
 * Collects parser messages in the order they are added and writes them as text. GetText and
 * ToStrings both format each entry through MessageToStr, so the two outputs agree line by line.
 */
#include "expr/uParserMsg.h"

#include "common/uTranslate.h"
#include "expr/uOutputFormat.h"

std::string MessageNumber(long long Value) { return NToS(Value, 0, nsRegional); }

void TParserMessages::Add(int FileIndex, int Line, int StartColumn, int EndColumn,
                          const std::string& Text, TMessageLevel Level) {
  FItems.push_back({FileIndex, Line, StartColumn, EndColumn, Text, Level});
}

std::string TParserMessages::MessageToStr(const TParserMessage& Message) {
  std::string s = "[";
  // A level outside the name table is shown as mlNone instead of reading past the end.
  s += Translate(MessageLevelNames[Message.Level < MessageLevelCount ? Message.Level : mlNone]);
  s += "] (";
  // Stored positions count from 0 and shown ones from 1. Widening before the addition keeps the
  // largest int from overflowing.
  s += MessageNumber(static_cast<long long>(Message.Line) + 1);
  s += ", ";
  s += MessageNumber(static_cast<long long>(Message.StartColumn) + 1);
  s += "..";
  s += MessageNumber(static_cast<long long>(Message.EndColumn) + 1);
  s += "): ";
  s += Message.Text;
  return s;
}

std::string TParserMessages::GetText() const {
  std::string s;
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0) s += "\r\n";
    s += MessageToStr(FItems[i]);
  }
  return s;
}

void TParserMessages::ToStrings(std::vector<std::string>& List) const {
  List.clear();
  List.reserve(FItems.size());
  for (const TParserMessage& m : FItems) List.push_back(MessageToStr(m));
}
