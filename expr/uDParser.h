// Tokenizer and recursive-descent expression parser. Every number a user types or an options
// file holds is read through it, so "1.5*60", "max(3;7)" or "1:30" work where a number is
// expected. Problems become messages with line and column, never exceptions. The tokenizer is
// also used alone (with comments on) by the PPM reader.
//
// Not re-entrant: the tree of the last parse and its counters are program-wide.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expr/uParserMsg.h"
#include "expr/uVector.h"

struct TFunction;

// Token kinds, numbered by their position.
enum TInputType : std::uint8_t {
  itNone = 1,  // no token yet, or a character that forms no other token
  itEOI,
  itEOL,
  itSpace,
  itDollar,
  itPercent,
  itIdent,
  itNumber,
  itReal,
  itChar,
  itString,
  itPlus,
  itMinus,
  itMul,
  itDiv,
  itPower,       // ^
  itDoubleStar,  // **
  itLBracket,    // (
  itRBracket,    // )
  itLSquare,     // [
  itRSquare,     // ]
  itLBrace,      // {
  itRBrace,      // }
  itLess,
  itGreater,
  itEqual,
  itComma,
  itSemicolon,
  itPeriod,
  itColon,
  itExclamation,
  itQuote,
  itNot,     // the sign ¬
  itAssign,  // :=
};

// Character classes of single bytes.
enum : std::uint8_t {
  ccLetter = 0,  // A..Z a..z _
  ccBlank = 2,   // tab, blank
  ccLineEnd = 3,
  ccOther = 5,   // everything else, all bytes from 128 and NUL included
  ccDigit = 6,
  ccNumberPrefix = 7,  // # $
  ccPlus = 8,
  ccMinus = 9,
  ccCaret = 10,
  ccStar = 11,
  ccSlash = 12,
  ccOpen = 13,
  ccClose = 14,
  ccPeriod = 15,
  ccComma = 16,
  ccSemicolon = 17,
  ccPercent = 18,
};
using TCharClassTable = std::array<std::uint8_t, 256>;
// Shared with the dictionary; every parser works on its own copy.
extern const TCharClassTable CharClasses;

// Parser message codes and their texts.
enum TParserMessageCode : int {
  pmValueRange = 11,
  pmParameterCount = 14,
  pmNumberRange = 15,
  pmUnterminatedString = 16,
  pmExpressionExpected = 19,
  pmExpected = 23,
  pmUndeclared = 26,
  pmCommentNotClosed = 41,
  pmUnexpectedEnd = 42,
  pmUnusedChars = 43,
  pmTooManyErrors = 49,
  pmNestedTooDeeply = 51,
  pmExpressionTooLong = 52,
};
constexpr int ParserMessageCount = 53;
extern const std::array<const char*, ParserMessageCount> ParserMessageTexts;

// One node of the expression tree: a named function applied to its arguments, or a "Number"
// leaf. Nodes live in TExprTree::Nodes, children before their parents, so every subtree is the
// contiguous run [SubtreeStart, its own index].
constexpr std::uint32_t NoNode = 0xFFFFFFFFu;
constexpr std::size_t NodeNameLength = 15;

struct TExprNode {
  std::array<char, NodeNameLength + 1> Name{};  // NUL-terminated, cut to 15 characters
  long double Value = 0;                        // "Number" leaf
  const TFunction* Function = nullptr;          // the call, null when no function takes ArgCount
  std::uint32_t FirstArg = 0;                   // first index into TExprTree::Args
  std::int32_t ArgCount = -1;                   // -1 for a leaf
  std::uint32_t PresentArgs = 0;                // arguments that are not absent
  std::uint32_t SubtreeStart = 0;
  std::uint32_t Height = 1;  // levels of the subtree, this node included

  bool IsNumber() const { return ArgCount < 0; }
  std::string_view NameView() const { return std::string_view(Name.data()); }
};

struct TExprTree {
  std::vector<TExprNode> Nodes;
  std::vector<std::uint32_t> Args;  // node indices, NoNode for an absent argument
  std::uint32_t Root = NoNode;
  // Statistics of the current tree.
  std::size_t NodeBytes = 0;
  int MaxDepth = 0;      // deepest bracket nesting
  int MaxEvalDepth = 0;  // deepest evaluation recursion (height of the tree)

  void Clear();
  std::size_t NodeCount() const { return Nodes.size(); }
  // The node as text, e.g. "Plus(Number 1; -)" with "-" for an absent argument.
  std::string Dump(std::uint32_t Node) const;
};

// The tree of the last parse; freed by the next parse, by a new parser and at shut-down.
extern TExprTree ExprTree;
// Every line end the tokenizer has passed, over all parsers.
extern std::uint64_t ParsedLines;

// Evaluates a subtree of ExprTree; NoNode gives the empty vector.
TVector Evaluate(std::uint32_t Node);

// Limits that keep any input finite: bracket nesting and nodes of one tree.
constexpr int MaxNesting = 256;
constexpr std::size_t MaxNodes = 100000;

class TDParser {
 public:
  TDParser(const char* Text, std::size_t Length);
  explicit TDParser(std::string_view Text);
  TDParser(const TDParser&) = delete;
  TDParser& operator=(const TDParser&) = delete;
  // Adds the closing messages: unused characters, an open comment.
  ~TDParser();

  void NextToken();
  bool AtEnd() const { return FPos >= FLength; }
  // Over NUL, tab, line feed, vertical tab, carriage return and blank.
  void SkipBlanks();
  // N characters forward, never past the end.
  void Skip(std::size_t N);
  // Signs and decimal digits from the current position, clamped into Min..Max.
  int ReadInt(int Min, int Default, int Max);
  // The whole text as one expression; "MIN"/"MAX" not followed by a bracket give the limits,
  // and text after them is reported as unused.
  long double GetValue(long double Min, long double Default, long double Max);
  // A time in milliseconds: numbers separated by ":" as days:hours:minutes:seconds.
  int GetMs(int Min, int Default, int Max);

  std::size_t Pos() const { return FPos; }
  std::size_t TokenStart() const { return FTokenStart; }
  int Line() const { return FLine; }
  std::size_t LineStart() const { return FLineStart; }
  bool AtLineStart() const { return FAtLineStart; }
  int Depth() const { return FDepth; }
  std::string_view Text() const { return std::string_view(FData, FLength); }

  // Current token.
  TInputType FInput = itNone;
  std::string FText;
  long double FNumber = 0;
  std::int32_t FInteger = 0;

  // Settings.
  bool FComments = false;
  bool FStrings = false;
  bool FPeriodDecimal = true;  // "." is a decimal point whenever it is not the thousand separator
  std::string FStringQuote = "'";
  std::string FLineComment = "//";
  std::string FBraceCommentBegin = "{", FBraceCommentEnd = "}";
  std::string FParenCommentBegin = "(*", FParenCommentEnd = "*)";
  std::string FDecimalSeparator = ".";
  std::string FThousandSeparator = ",";
  // A second spelling of "-": the regional sign, e.g. U+2212 or a sign with bidi marks.
  std::string FNegativeSign = "-";
  // A second spelling of ":" inside numbers, e.g. the "." of "1.30" in a duration. Only
  // callers that read durations set it: it outranks the thousand separator.
  std::string FTimeSeparator = ":";
  TCharClassTable FCharClass;
  TParserMessages* FMessages = nullptr;  // not owned; null drops messages

  // Adds the message of the table with "%1" (and "%2") replaced in one pass, at the current
  // token. Nothing without a list; after 100 messages only "too many errors", once.
  void AddMessage(int Code);
  void AddMessage(int Code, std::string_view Arg1);
  void AddMessage(int Code, std::string_view Arg1, std::string_view Arg2);

 private:
  enum TState : std::uint8_t { stNormal, stString, stLineComment, stBraceComment, stParenComment };

  bool StartsWith(std::string_view Marker) const {
    return !Marker.empty() && FLength - FPos >= Marker.size() && FData[FPos] == Marker[0] &&
           std::string_view(FData + FPos, Marker.size()) == Marker;
  }
  void LineEnd();
  void ReadNumber();
  long double ReadNumberExp(int Base);
  long double ReadMantissa(int Base);
  void ReadSymbol();
  void ReadString();
  bool AtThousandSeparator(std::size_t& Length) const;

  std::uint32_t Expression();
  std::uint32_t Term();
  std::uint32_t Power();
  std::uint32_t Factor();
  std::uint32_t Call();
  std::uint32_t AddNode(std::string_view Name, const TFunction* Function,
                        const std::uint32_t* Args, std::uint32_t Count);
  std::uint32_t AddOperator(std::string_view Name, std::uint32_t Left, std::uint32_t Right);
  std::uint32_t AddNumber(long double Value);
  bool CanBeginTerm() const;
  bool IsClosingBracket() const;
  bool IsOpeningBracket() const;
  void Abort(int Code, std::string_view Arg);
  void AddMessageText(int Code, const std::string_view* Args, int ArgCount);

  const char* FData;
  std::size_t FLength;
  std::size_t FPos = 0;
  std::size_t FTokenStart = 0;
  int FLine = 0;
  std::size_t FLineStart = 0;
  bool FAtLineStart = true;
  TState FState = stNormal;
  int FCommentLine = 0;
  int FDepth = 0;
  int FNesting = 0;
  bool FAborted = false;
  bool FTooMany = false;
  std::uint64_t FWhole = 0;         // the leading decimal digits of the last mantissa
  std::size_t FWholeEnd = 0;        // where they ended
  std::uint64_t FTokenCount = 0;          // tokens read, to tell a missing expression
  std::vector<std::uint32_t> FArgScratch;  // arguments of the calls being read
};

// The standard text of a floating value in messages: up to 15 significant digits, "E" exponent,
// "." whatever the locale, "INF" and "NAN".
std::string StandardFloatText(long double Value);
