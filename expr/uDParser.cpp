/*
 * Turns expression text into numbers. NextToken cuts the text into tokens, the grammar routines
 * from Expression down to Call append nodes to the one shared ExprTree, and Evaluate runs over
 * them with the shared EvalStack. Each grammar routine expects its first token to be current, so
 * NextToken has to run before it; GetValue does this, then evaluates and limits the result, while
 * GetMs works on number tokens without a tree. Problems go to the message list as they are met,
 * and the destructor adds those that show only at the end, such as unread text.
 */
#include "expr/uDParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <span>
#include <stdexcept>

#include "common/uTranslate.h"
#include "expr/uNamespace.h"
#include "platform/pLocale.h"

namespace {

// Pattern with "%1" … "%9" replaced by Args in one pass: a placeholder inside an argument stays.
std::string FillPlaceholders(std::string_view Pattern, const std::string_view* Args, int ArgCount) {
  std::string text;
  for (std::size_t i = 0; i < Pattern.size(); ++i) {
    // Only numbers up to ArgCount are taken as placeholders: with one argument "%2" stays in the
    // text as it is, and so does a "%" at the very end.
    if (Pattern[i] == '%' && i + 1 < Pattern.size() && Pattern[i + 1] >= '1' && Pattern[i + 1] < '1' + ArgCount) {
      text += Args[Pattern[i + 1] - '1'];
      ++i;
    } else {
      text += Pattern[i];
    }
  }
  return text;
}

// "Value v out of range min..max", in the user's language.
std::string RangeText(long double Value, long double Min, long double Max) {
  // The strings are kept in an array because the views in args point into them until
  // FillPlaceholders has run.
  const std::string texts[3] = {StandardFloatText(Value), StandardFloatText(Min), StandardFloatText(Max)};
  const std::string_view args[3] = {texts[0], texts[1], texts[2]};
  return FillPlaceholders(Translate("Value %1 out of range %2..%3"), args, 3);
}

// Gives each byte the class that NextToken branches on. Bytes not set here, such as "<", "[" and
// everything from 0x80 up, stay ccOther and end in ReadSymbol, which goes by the character itself.
// "_" counts as a letter, so an identifier may begin with it.
constexpr TCharClassTable BuildCharClasses() {
  TCharClassTable t{};
  for (auto& c : t) c = ccOther;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = ccLetter;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = ccLetter;
  t['_'] = ccLetter;
  t['\t'] = ccBlank;
  t[' '] = ccBlank;
  t['\n'] = ccLineEnd;
  t['\r'] = ccLineEnd;
  for (int c = '0'; c <= '9'; ++c) t[c] = ccDigit;
  t['#'] = ccNumberPrefix;
  t['$'] = ccNumberPrefix;
  t['+'] = ccPlus;
  t['-'] = ccMinus;
  t['^'] = ccCaret;
  t['*'] = ccStar;
  t['/'] = ccSlash;
  t['('] = ccOpen;
  t[')'] = ccClose;
  t['.'] = ccPeriod;
  t[','] = ccComma;
  t[';'] = ccSemicolon;
  t['%'] = ccPercent;
  return t;
}

// The sign ¬: one byte in the legacy code page, two in UTF-8.
constexpr unsigned char NotSignByte = 0xAC;

// Length of the valid UTF-8 sequence at p (at most n bytes), 0 when there is none.
std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t n) {
  const unsigned char c = p[0];
  std::size_t len;
  std::uint32_t min;
  // The lead byte fixes the length and the smallest code point that needs it. 0xC0, 0xC1 and bytes
  // above 0xF4 cannot start a valid sequence, nor can a continuation byte.
  if (c >= 0xC2 && c <= 0xDF) { len = 2; min = 0x80; }
  else if (c >= 0xE0 && c <= 0xEF) { len = 3; min = 0x800; }
  else if (c >= 0xF0 && c <= 0xF4) { len = 4; min = 0x10000; }
  else return 0;
  if (len > n) return 0;
  // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For C2 AC this gives 2, and the loop makes it (2 << 6) | 0x2C = 0xAC, the sign ¬.
  std::uint32_t cp = c & (0x3F >> (len - 1));
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Refuses overlong forms, values past the Unicode range and surrogates. E0 80 80 decodes to 0,
  // which is below the 0x800 that three bytes require, so it counts as no sequence.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// The -1 for an empty string equals no byte value, so a separator that is not set matches nothing
// in ReadMantissa's quick comparisons.
int FirstByte(const std::string& s) { return s.empty() ? -1 : static_cast<unsigned char>(s[0]); }

// Folds only the ASCII letters and compares other bytes exactly, so the outcome does not depend on
// the locale.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Values of the nodes being evaluated. Slots keep their capacity between evaluations.
std::vector<TVector> EvalStack;

}  // namespace

const TCharClassTable CharClasses = BuildCharClasses();

// The position in the array is the message code, so entries must keep their order and new ones
// belong at the end. Each text is also the key handed to Translate, with its placeholders still in
// it. An entry of just "%1" shows whatever text the caller passes.
const std::array<const char*, ParserMessageCount> ParserMessageTexts = {
    "%1",                                                     // 0
    "Unit '%1' successfully compiled",                        // 1
    "Program '%1' successfully compiled",                     // 2
    "%1",                                                     // 3
    "Insert 'Space' before '%1'",                             // 4
    "Insert 'Space' after '%1'",                              // 5
    "'Space' to 'Tab' in start of line",                      // 6
    "'Tab' to 'Space' in middle of line",                     // 7
    "Remove 'blanks' after %1",                               // 8
    "Identifier '%1' case mishmash '%2'",                     // 9
    "Empty command",                                          // 10
    "%1",                                                     // 11
    "Variable '%1' is declared but never used in '%2'",       // 12
    "Text after final 'END.' - ignored by compiler",          // 13
    "Illegal number of parameters (%1)",                      // 14
    "%1",                                                     // 15
    "Unterminated string",                                    // 16
    "Illegal character in input file: '%1'",                  // 17
    "Identifier expected but '%1' found",                     // 18
    "Expression expected but '%1' found",                     // 19
    "string constant expected but identifier '%1' found",     // 20
    "',' or ';' expected but identifier '%1' found",          // 21
    "',' or ':' expected but identifier '%1' found",          // 22
    "'%1' expected but '%2' found",                           // 23
    "Internal error: %1",                                     // 24
    "Ordinal variable expected but '%1' found",               // 25
    "Undeclared identifier '%1'",                             // 26
    "Missing operator or semicolon",                          // 27
    "';' expected but '%1' found",                            // 28
    "Identifier redeclared: '%1",                             // 29
    "Program or unit '%1' recursively uses itself",           // 30
    "':' expected but '%1' found",                            // 31
    "Statements not allowed in interface part",               // 32
    "'begin' expected but '%1' found",                        // 33
    "Declaration expected but '%1' found",                    // 34
    "Program identifier '%1' does not match file name",      // 35
    "'program' expected but identifier '%1' found",           // 36
    "Unit identifier '%1' does not match file name",          // 37
    "'unit' expected but identifier '%1' found",              // 38
    "'interface' expected but identifier '%1' found",         // 39
    "'.' expected but '%1'",                                  // 40
    "Unexpected end of file in comment started on line %1",   // 41
    "Statement expected but end of file found",               // 42
    "Line too long, unused chars",                            // 43
    "Previous declaration of '%1' was not marked width then 'overload' directive'",  // 44
    "%1",                                                     // 45
    "Could not compile used unit '%1'",                       // 46
    "Could not compile program '%1'",                         // 47
    "File not found: '%1'",                                   // 48
    "Compilation terminated; too many errors",                // 49
    "Compile terminated by user",                             // 50
    "Expression nested too deeply (more than %1 levels)",     // 51
    "Expression too long (more than %1 nodes)",               // 52
};

// The one tree that parsers fill and Evaluate reads. Constructing a TDParser or calling GetValue
// empties it, so a result has to be used before the next parse begins.
TExprTree ExprTree;
std::uint64_t ParsedLines = 0;

// Node indices obtained earlier mean nothing after this call. With Root back at NoNode,
// Evaluate(Root) returns an empty vector.
void TExprTree::Clear() {
  Nodes.clear();
  Args.clear();
  Root = NoNode;
  NodeBytes = 0;
  MaxDepth = 0;
  MaxEvalDepth = 0;
  // A huge tree gives its memory back; a small one keeps it for the next parse.
  if (Nodes.capacity() > 4096) {
    Nodes.shrink_to_fit();
    Args.shrink_to_fit();
  }
}

// Writes the subtree as nested calls with ";" between arguments and "-" for an absent one: "-3"
// becomes "Minus(-;3)" and "2+3*4" becomes "Plus(2;Mul(3;4))".
std::string TExprTree::Dump(std::uint32_t Node) const {
  if (Node == NoNode || Node >= Nodes.size()) return "-";
  const TExprNode& n = Nodes[Node];
  if (n.IsNumber()) return StandardFloatText(n.Value);
  std::string s(n.NameView());
  if (n.ArgCount == 0) return s;
  s += '(';
  for (std::int32_t i = 0; i < n.ArgCount; ++i) {
    if (i > 0) s += ';';
    s += Dump(Args[n.FirstArg + static_cast<std::uint32_t>(i)]);
  }
  s += ')';
  return s;
}

// For "2+3*4" the nodes are 2, 3, 4, Mul, Plus. The three numbers fill slots 0 to 2, Mul takes
// slots 1 and 2 and leaves 12 in slot 1, then Plus takes slots 0 and 1 and leaves 14 in slot 0. An
// invalid index gives an empty vector.
TVector Evaluate(std::uint32_t Node) {
  if (Node == NoNode || Node >= ExprTree.Nodes.size()) return {};
  // Children come before their parents, so one pass over the subtree's run evaluates it with a
  // stack of values: no recursion, whatever the shape of the tree.
  std::size_t top = 0;
  const std::uint32_t start = ExprTree.Nodes[Node].SubtreeStart;
  for (std::uint32_t i = start; i <= Node; ++i) {
    const TExprNode& n = ExprTree.Nodes[i];
    if (n.IsNumber()) {
      if (EvalStack.size() <= top) EvalStack.resize(top + 1);
      EvalStack[top].assign(1, n.Value);
      ++top;
      continue;
    }
    const std::size_t count = static_cast<std::size_t>(n.ArgCount);
    // The present arguments are the topmost values of the stack, in order, so the node's own slots
    // begin that many places below top.
    const std::size_t base = top - n.PresentArgs;
    // One slot more than the arguments is needed for the result. The resize must come before the
    // reference and the span below are taken, since it may move the stack.
    if (EvalStack.size() < base + count + 1) EvalStack.resize(base + count + 1);
    if (n.PresentArgs != count) {
      // Spread the present values to their argument places; absent ones are empty vectors.
      std::size_t from = n.PresentArgs;
      // Works from the last place down, so that no value is overwritten before it has moved. For
      // "-3" the only value lies in slot 0 but belongs to place 1: it is swapped there, then place
      // 0 is cleared as the absent left operand.
      for (std::size_t slot = count; slot-- > 0;) {
        if (ExprTree.Args[n.FirstArg + slot] != NoNode) {
          --from;
          if (base + from != base + slot) std::swap(EvalStack[base + from], EvalStack[base + slot]);
        } else {
          EvalStack[base + slot].clear();
        }
      }
    }
    TVector& result = EvalStack[base + count];
    result.clear();
    // A node whose name matched no function has a null pointer here and yields an empty vector,
    // which GetValue turns into the default.
    if (n.Function)
      CallFunction(*n.Function, std::span<const TVector>(EvalStack.data() + base, count), result);
    // The swap brings the result down to the node's first slot and keeps both buffers for reuse.
    // Without arguments the result slot already is the first one.
    if (count > 0) std::swap(EvalStack[base], result);
    top = base + 1;
  }
  return top > 0 ? EvalStack[top - 1] : TVector{};
}

// Locale-independent text with up to 15 significant digits and a period as decimal sign, used for
// messages and by Dump.
std::string StandardFloatText(long double Value) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  // 64 characters hold a sign, 15 digits, the point, leading zeros and an exponent of four digits,
  // so the error code of to_chars needs no check.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  const std::size_t e = s.find('e');
  if (e == std::string::npos) return s;
  // "1.5e-07" -> "1.5E-7", "1e+20" -> "1E20"
  std::string mantissa = s.substr(0, e);
  std::size_t i = e + 1;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  while (i + 1 < s.size() && s[i] == '0') ++i;
  return mantissa + "E" + (negative ? "-" : "") + s.substr(i);
}

// ---------------------------------------------------------------------------------------------
// Tokenizer

TDParser::TDParser(const char* Text, std::size_t Length)
    : FCharClass(CharClasses), FData(Text ? Text : ""), FLength(Text ? Length : 0) {
  // The tree is shared, so a new parser discards whatever an earlier one left in it.
  ExprTree.Clear();
}

TDParser::TDParser(std::string_view Text) : TDParser(Text.data(), Text.size()) {}

// The list of messages must outlive the parser, and a caller sees the complete list only after the
// parser has been destroyed.
TDParser::~TDParser() {
  if (FPos > FLength) AddMessage(pmUnexpectedEnd);
  // Looks at the current token as well as the position: in "3 4" the scanner has reached the end,
  // but the 4 is still waiting as the current token and has to be reported.
  if (FInput != itEOI || FPos < FLength) AddMessage(pmUnusedChars);
  // A line comment may end with the text; a block comment must be closed.
  if (FState == stBraceComment || FState == stParenComment)
    AddMessage(pmCommentNotClosed, MessageNumber(static_cast<long long>(FCommentLine) + 1));
}

// Goes by the characters themselves and not by the class table, so NUL and vertical tab are passed
// over too. The current token does not change.
void TDParser::SkipBlanks() {
  while (FPos < FLength) {
    const char c = FData[FPos];
    if (c != '\0' && c != '\t' && c != '\n' && c != '\v' && c != '\r' && c != ' ') break;
    ++FPos;
  }
}

// Compares N with what is left instead of adding first, so a huge N cannot wrap the position
// around.
void TDParser::Skip(std::size_t N) { FPos = N >= FLength - FPos ? FLength : FPos + N; }

// Reads straight from the text without making a token. Each "-" flips the sign, so "--5" is 5.
// Without any digits the value is 0, which is then put within the limits: with Min = 1 the result
// is 1. A value outside the limits is replaced silently.
int TDParser::ReadInt(int Min, int /*Default*/, int Max) {
  while (FPos < FLength && (FData[FPos] == ' ' || FData[FPos] == '\t')) ++FPos;
  bool negative = false;
  while (FPos < FLength && (FData[FPos] == '+' || FData[FPos] == '-')) {
    if (FData[FPos] == '-') negative = !negative;
    ++FPos;
  }
  long long value = 0;
  while (FPos < FLength && FData[FPos] >= '0' && FData[FPos] <= '9') {
    // Saturate far beyond any int; the digits are still consumed.
    if (value < 100000000000LL) value = value * 10 + (FData[FPos] - '0');
    ++FPos;
  }
  if (negative) value = -value;
  if (value < Min) return Min;
  if (value > Max) return Max;
  return static_cast<int>(value);
}

// Must be called with the position on a line end character. CR LF counts as one line. FLineStart
// is what message columns are measured from, and a line comment ends here while a block comment
// goes on.
void TDParser::LineEnd() {
  const char c = FData[FPos++];
  if (c == '\r' && FPos < FLength && FData[FPos] == '\n') ++FPos;
  ++FLine;
  ++ParsedLines;
  FLineStart = FPos;
  FAtLineStart = true;
  if (FState == stLineComment) FState = stNormal;
}

void TDParser::NextToken() {
  FText.clear();
  FNumber = 0;
  FInteger = 0;
  FInput = itNone;
  // Counts calls, including those at the end of the text. Factor and Call compare the count before
  // and after Expression to learn whether it used any token.
  ++FTokenCount;
  while (FPos < FLength) {
    FTokenStart = FPos;
    const unsigned char c = static_cast<unsigned char>(FData[FPos]);
    const std::uint8_t cls = FCharClass[c];
    // Tested before the comment states, so that lines inside block comments are counted too and a
    // line comment finds its end.
    if (cls == ccLineEnd) {
      LineEnd();
      continue;
    }
    switch (FState) {
      case stLineComment:
        ++FPos;
        continue;
      case stBraceComment:
      case stParenComment: {
        const std::string& end = FState == stBraceComment ? FBraceCommentEnd : FParenCommentEnd;
        if (StartsWith(end)) {
          FPos += end.size();
          FState = stNormal;
        } else {
          ++FPos;
        }
        continue;
      }
      default:
        break;
    }
    if (cls == ccBlank) {
      ++FPos;
      continue;
    }
    // Comment openers are tried before signs, strings and symbols, so an opener wins where it
    // shares its first character with one of them.
    if (FComments) {
      if (StartsWith(FLineComment)) {
        FPos += FLineComment.size();
        FState = stLineComment;
        continue;
      }
      if (StartsWith(FBraceCommentBegin)) {
        FPos += FBraceCommentBegin.size();
        FState = stBraceComment;
        FCommentLine = FLine;
        continue;
      }
      if (StartsWith(FParenCommentBegin)) {
        FPos += FParenCommentBegin.size();
        FState = stParenComment;
        FCommentLine = FLine;
        continue;
      }
    }
    FAtLineStart = false;
    // A regional minus sign may be several bytes long and is matched as a whole. A plain "-" is
    // left to ReadSymbol, so it works as minus whatever the regional sign is.
    if (FNegativeSign != "-" && StartsWith(FNegativeSign)) {
      FText = FNegativeSign;
      FPos += FNegativeSign.size();
      FInput = itMinus;
      return;
    }
    if (FStrings && StartsWith(FStringQuote)) {
      ReadString();
      return;
    }
    if (cls == ccDigit || cls == ccNumberPrefix) {
      ReadNumber();
      FInput = itNumber;
      // The text is taken again from the source, as typed with its prefix and separators, so that
      // messages can quote it and compute its columns.
      FText.assign(FData + FTokenStart, FPos - FTokenStart);
      return;
    }
    if (cls == ccLetter) {
      std::size_t p = FPos + 1;
      while (p < FLength) {
        const std::uint8_t k = FCharClass[static_cast<unsigned char>(FData[p])];
        if (k != ccLetter && k != ccDigit) break;
        ++p;
      }
      FText.assign(FData + FPos, p - FPos);
      FPos = p;
      FInput = itIdent;
      return;
    }
    ReadSymbol();
    return;
  }
  // Also reached when the text ends inside a comment. The state is left as it is, and the
  // destructor uses it to report a block comment that was not closed.
  FTokenStart = FPos;
  FInput = itEOI;
}

// Takes one symbol, or two characters for "**" and ":=". "<=" is not joined here: Expression
// combines the tokens "<" and "=", so a blank between them does no harm. A character without a
// meaning of its own becomes a token of kind itNone.
void TDParser::ReadSymbol() {
  const unsigned char c = static_cast<unsigned char>(FData[FPos]);
  const unsigned char next = FPos + 1 < FLength ? static_cast<unsigned char>(FData[FPos + 1]) : 0;
  std::size_t length = 1;
  TInputType kind = itNone;
  switch (c) {
    case '+': kind = itPlus; break;
    case '-': kind = itMinus; break;
    case '*':
      kind = itMul;
      if (next == '*') { kind = itDoubleStar; length = 2; }
      break;
    case '/': kind = itDiv; break;
    case '^': kind = itPower; break;
    case '(': kind = itLBracket; break;
    case ')': kind = itRBracket; break;
    case '[': kind = itLSquare; break;
    case ']': kind = itRSquare; break;
    case '{': kind = itLBrace; break;
    case '}': kind = itRBrace; break;
    case '<': kind = itLess; break;
    case '>': kind = itGreater; break;
    case '=': kind = itEqual; break;
    case ',': kind = itComma; break;
    case ';': kind = itSemicolon; break;
    case '.': kind = itPeriod; break;
    case ':':
      kind = itColon;
      if (next == '=') { kind = itAssign; length = 2; }
      break;
    case '!': kind = itExclamation; break;
    case '"': kind = itQuote; break;
    case '$': kind = itDollar; break;
    case '%': kind = itPercent; break;
    case NotSignByte: kind = itNot; break;
    default:
      // In UTF-8 the sign ¬ is C2 AC, so the lead byte has to be checked together with the next
      // one. The single byte AC was handled by the case above.
      if (c == 0xC2 && next == NotSignByte) {
        kind = itNot;
        length = 2;
      } else if (c >= 0x80) {
        // A whole character stays one token, so message texts remain valid UTF-8.
        const std::size_t n = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(FData + FPos),
                                                 FLength - FPos);
        if (n > 0) length = n;
      }
      break;
  }
  FText.assign(FData + FPos, length);
  FPos += length;
  FInput = kind;
}

void TDParser::ReadString() {
  // Quoted text up to the next quote on the same line; a doubled quote stands for one.
  const std::string& quote = FStringQuote;
  FPos += quote.size();
  // Serves as a flag: if the state is still stString after the loop, no closing quote was found.
  // The line end is then left unread, so NextToken counts it as usual.
  FState = stString;
  while (FPos < FLength && FCharClass[static_cast<unsigned char>(FData[FPos])] != ccLineEnd) {
    if (StartsWith(quote)) {
      FPos += quote.size();
      // In 'it''s' the quote after "it" is followed by another one, so the string goes on and the
      // second quote is added to the text. The last quote has none behind it and closes the
      // string.
      if (!StartsWith(quote)) {
        FState = stNormal;
        break;
      }
    }
    FText += FData[FPos++];
  }
  if (FState == stString) {
    FState = stNormal;
    AddMessage(pmUnterminatedString);
  }
  // Counts bytes, not characters: a single letter outside ASCII takes two or more bytes in UTF-8
  // and is therefore an itString.
  FInput = FText.size() == 1 ? itChar : itString;
}

// Needs a position inside the text. It only reports the length, and the caller moves on, because a
// separator followed by a blank must stay unread.
bool TDParser::AtThousandSeparator(std::size_t& Length) const {
  if (StartsWith(FThousandSeparator)) {
    Length = FThousandSeparator.size();
    return true;
  }
  // Nobody types a no-break space: a blank stands for it.
  if (FData[FPos] == ' ' && IsNoBreakSpace(FThousandSeparator)) {
    Length = 1;
    return true;
  }
  return false;
}

// Groups divided by a time separator or ":" are added up in base 60. In "1:02:03" the first colon
// makes sexagesimal (1 + 0) * 60 = 60, the second (2 + 60) * 60 = 3720, and the last group brings
// the result to 3723.
long double TDParser::ReadMantissa(int Base) {
  constexpr long double Largest = std::numeric_limits<long double>::max();
  long double sum = 0, sexagesimal = 0, scale = 1;
  bool fraction = false, negative = false;
  // A sign can stand here after the "E" of an exponent or after a base prefix. In front of a plain
  // number, NextToken has already made it a token of its own.
  if (FPos < FLength && (FData[FPos] == '+' || FData[FPos] == '-')) negative = FData[FPos++] == '-';
  // A period may serve as decimal sign beside the regional one, except where it groups thousands:
  // there "1.000" has to remain one thousand.
  const bool periodDecimal = FPeriodDecimal && FThousandSeparator != ".";
  // Bytes that may start something other than a digit; anything else is decided at once.
  const int decimal0 = FirstByte(FDecimalSeparator);
  const int thousand0 = FirstByte(FThousandSeparator);
  const bool blankSeparates = IsNoBreakSpace(FThousandSeparator);
  // A time separator ":" is left out because the digit branch below handles the colon in any case.
  const int time0 = FTimeSeparator == ":" ? -1 : FirstByte(FTimeSeparator);
  // Leading decimal digits: integer arithmetic gives the same exact sum, faster.
  if (Base == 10) {
    std::uint64_t whole = 0;
    // With this bound the value stays at or below 999999999999999999, which fits the 64-bit
    // integer. Longer numbers continue in the general loop from the sum reached so far.
    while (FPos < FLength && whole < 100000000000000000ULL) {
      const unsigned char c = static_cast<unsigned char>(FData[FPos]);
      const unsigned digit = c - '0';
      // Bytes below "0" wrap to large unsigned values, so one comparison rejects everything that
      // is not a digit.
      if (digit > 9 || c == decimal0 || c == thousand0) break;
      whole = whole * 10 + digit;
      ++FPos;
    }
    sum = static_cast<long double>(whole);
    // Remembers the integer and where its digits ended. If ReadNumber finds the position still
    // there, the number had no fraction, group, percent sign or exponent.
    FWhole = whole;
    FWholeEnd = FPos;
    // A blank or line end that is no separator ends the number here.
    const int next = FPos < FLength ? static_cast<unsigned char>(FData[FPos]) : -1;
    if (next == -1 || ((next == '\n' || next == '\r' || next == '\t' || (next == ' ' && !blankSeparates)) &&
                       next != decimal0 && next != thousand0 && next != time0))
      return negative ? -sum : sum;
  }
  while (FPos < FLength) {
    const char c = FData[FPos];
    const int byte = static_cast<unsigned char>(c);
    if (byte == time0 && StartsWith(FTimeSeparator)) {
      if (sexagesimal <= Largest) sexagesimal = (sum + sexagesimal) * 60;
      sum = 0;
      FPos += FTimeSeparator.size();
      continue;
    }
    if (!fraction) {
      if (byte == decimal0 && StartsWith(FDecimalSeparator)) {
        // From here on decimal signs are no longer looked for, so a second one ends the number
        // unless it is also the thousand separator.
        fraction = true;
        FPos += FDecimalSeparator.size();
        continue;
      }
      if (periodDecimal && c == '.') {
        fraction = true;
        ++FPos;
        continue;
      }
    }
    if (byte == thousand0 || (c == ' ' && blankSeparates)) {
      std::size_t separator;
      if (AtThousandSeparator(separator)) {
        // "1, 2" is two numbers: a separator followed by a blank ends this one.
        if (FPos + separator < FLength && FData[FPos + separator] == ' ') break;
        FPos += separator;
        continue;
      }
    }
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c == ':') {
      if (sexagesimal <= Largest) sexagesimal = (sum + sexagesimal) * 60;
      sum = 0;
      ++FPos;
      continue;
    } else if (Base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (Base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    ++FPos;
    // Arithmetic on infinities and tiny values takes the slow path of the processor: an
    // infinite sum stays infinite, and digits beyond 1E-4900 are left out.
    if (!fraction) {
      if (sum <= Largest) sum = sum * Base + digit;
    } else if (scale < 1E4900L) {
      // Each fraction digit is divided by the next power of the base: "1.25" adds 2/10 and then
      // 5/100, and in base 16 "$A.8" gives 10 + 8/16 = 10.5.
      scale *= Base;
      sum += digit / scale;
    }
  }
  sum += sexagesimal;
  if (FPos < FLength && FData[FPos] == '%') {
    ++FPos;
    sum /= 100;
  }
  return negative ? -sum : sum;
}

// The exponent is a power of ten and is read by ReadMantissa. In base 16 an "E" is already used up
// as a digit, so "$1E3" is 483 and has no exponent.
long double TDParser::ReadNumberExp(int Base) {
  long double m = ReadMantissa(Base);
  if (FPos < FLength && (FData[FPos] == 'E' || FData[FPos] == 'e')) {
    ++FPos;
    long double e = ReadMantissa(10);
    FWholeEnd = std::string_view::npos;  // the digits read were the exponent's
    // The message columns are worked out from the length of FText, so it must hold the number read
    // so far before a message is added.
    FText.assign(FData + FTokenStart, FPos - FTokenStart);
    if (std::fabs(e) > 4932) {
      e = e < 0 ? -4932.0L : 4932.0L;
      AddMessage(pmNumberRange, Translate("Exponent out of range."));
    }
    const long double f = std::pow(10.0L, e);
    if (m != 0 && f > 1) {
      const long double limit = 1.1E4932L;
      // Tests the product before forming it. For m above 1 the limit is divided by m, since the
      // multiplication itself could overflow; for a smaller positive m the product cannot exceed
      // f. "5E4932" fails because 1E4932 is not below 1.1E4932 / 5, so it is reported and m keeps
      // its value of 5.
      const bool fits = m > 1 ? f < limit / std::fabs(m) : f * std::fabs(m) < limit;
      if (fits)
        m *= f;
      else
        AddMessage(pmNumberRange, Translate("Value out of range."));
    } else {
      m *= f;
    }
  }
  return m;
}

void TDParser::ReadNumber() {
  const char c = FData[FPos];
  const char next = FPos + 1 < FLength ? FData[FPos + 1] : '\0';
  int base = 10;
  if (c == '#') {
    base = 2;
    ++FPos;
  } else if (c == '$') {
    base = 16;
    ++FPos;
  } else if (c == '0' && (next == 'o' || next == 'O')) {
    base = 8;
    FPos += 2;
  } else if (c == '0' && (next == 'x' || next == 'X')) {
    base = 16;
    FPos += 2;
  }
  // ReadMantissa sets this only for base 10. Clearing it first keeps a number in another base from
  // using the FWhole of an earlier one.
  FWholeEnd = std::string_view::npos;
  FNumber = ReadNumberExp(base);
  // Plain decimal digits need no rounding: the common case of picture files.
  if (FPos == FWholeEnd && FNumber >= 0)
    FInteger = FWhole >= 2147483647u ? 2147483647 : static_cast<std::int32_t>(FWhole);
  else
    FInteger = RoundToInt32(FNumber);
}

// ---------------------------------------------------------------------------------------------
// Messages

void TDParser::AddMessage(int Code) { AddMessageText(Code, nullptr, 0); }

void TDParser::AddMessage(int Code, std::string_view Arg1) { AddMessageText(Code, &Arg1, 1); }

void TDParser::AddMessage(int Code, std::string_view Arg1, std::string_view Arg2) {
  const std::string_view args[2] = {Arg1, Arg2};
  AddMessageText(Code, args, 2);
}

void TDParser::AddMessageText(int Code, const std::string_view* Args, int ArgCount) {
  // Without a list the parser works on silently. After the closing "too many errors" entry nothing
  // more is added.
  if (!FMessages || FTooMany) return;
  // Translated before the arguments go in: the filled text could never match the dictionary.
  const std::string pattern =
      Translate(Code >= 0 && Code < ParserMessageCount ? ParserMessageTexts[static_cast<std::size_t>(Code)] : "%1");
  const std::string text = FillPlaceholders(pattern, Args, ArgCount);
  // Assumes that the position is just behind the current token. For "foo" after two blanks the
  // position is 5, so the columns run from 2 to 5. Where the token is longer than the current line
  // so far, the start is held at 0.
  const std::size_t end = FPos >= FLineStart ? FPos - FLineStart : 0;
  const std::size_t start = end >= FText.size() ? end - FText.size() : 0;
  const int endColumn = static_cast<int>(std::min<std::size_t>(end, 0x7FFFFFFF));
  const int startColumn = static_cast<int>(std::min<std::size_t>(start, 0x7FFFFFFF));
  FMessages->Add(0, FLine, startColumn, endColumn, text, mlError);
  // Counts the entries of the list and not this parser's own, so messages already present use up
  // part of the hundred.
  if (FMessages->Count() >= 100) {
    FTooMany = true;
    FMessages->Add(0, FLine, startColumn, endColumn, Translate(ParserMessageTexts[pmTooManyErrors]), mlFatalError);
  }
}

// ---------------------------------------------------------------------------------------------
// Grammar. Each routine leaves the first token it did not use as the current one.

void TDParser::Abort(int Code, std::string_view Arg) {
  // Only the first reason is reported. The loops of Expression, Term and Call test the flag, so
  // the routines return quickly, and GetValue then skips the evaluation.
  if (FAborted) return;
  AddMessage(Code, Arg);
  FAborted = true;
}

// Children must have been added before their parent, from left to right; Evaluate depends on this
// order. The result is an index and not a pointer, because the node array moves as it grows.
// NoNode comes back once the node limit is reached.
std::uint32_t TDParser::AddNode(std::string_view Name, const TFunction* Function,
                                const std::uint32_t* Args, std::uint32_t Count) {
  if (ExprTree.Nodes.size() >= MaxNodes) {
    Abort(pmExpressionTooLong, MessageNumber(static_cast<long long>(MaxNodes)));
    return NoNode;
  }
  const std::uint32_t index = static_cast<std::uint32_t>(ExprTree.Nodes.size());
  TExprNode& n = ExprTree.Nodes.emplace_back();
  // A long name is cut only for display: the function was looked up by its full name before.
  const std::size_t length = std::min(Name.size(), NodeNameLength);
  std::copy_n(Name.data(), length, n.Name.data());
  n.Function = Function;
  n.FirstArg = static_cast<std::uint32_t>(ExprTree.Args.size());
  n.ArgCount = static_cast<std::int32_t>(Count);
  n.SubtreeStart = index;
  std::uint32_t height = 0;
  for (std::uint32_t i = 0; i < Count; ++i) {
    const std::uint32_t arg = Args[i];
    ExprTree.Args.push_back(arg);
    // An absent argument keeps its place in Args, so the function sees it as an empty vector, but
    // it adds neither to PresentArgs nor to the height.
    if (arg == NoNode) continue;
    const TExprNode& child = ExprTree.Nodes[arg];
    // The first present child lies furthest left, so its run is where the parent's begins. In
    // "2+3*4" Mul starts at node 1 and Plus at node 0; a node without children starts at itself.
    if (n.PresentArgs == 0) n.SubtreeStart = child.SubtreeStart;
    ++n.PresentArgs;
    height = std::max(height, child.Height);
  }
  n.Height = height + 1;
  ExprTree.NodeBytes += sizeof(TExprNode) + Count * sizeof(std::uint32_t);
  ExprTree.MaxEvalDepth = std::max(ExprTree.MaxEvalDepth, static_cast<int>(n.Height));
  return index;
}

// Operators are ordinary functions of two parameters. A leading sign is looked up in the same way,
// with NoNode as its left operand.
std::uint32_t TDParser::AddOperator(std::string_view Name, std::uint32_t Left, std::uint32_t Right) {
  const std::uint32_t args[2] = {Left, Right};
  return AddNode(Name, FindFunction(Name, 2), args, 2);
}

std::uint32_t TDParser::AddNumber(long double Value) {
  const std::uint32_t index = AddNode("Number", nullptr, nullptr, 0);
  if (index != NoNode) {
    // The negative count marks a number and tells it apart from a call without arguments, whose
    // count is 0.
    ExprTree.Nodes[index].ArgCount = -1;
    ExprTree.Nodes[index].Value = Value;
  }
  return index;
}

bool TDParser::CanBeginTerm() const {
  return FInput == itIdent || FInput == itNumber || FInput == itReal || IsOpeningBracket() ||
         FInput == itNot;
}

bool TDParser::IsOpeningBracket() const {
  return FInput == itLBracket || FInput == itLSquare || FInput == itLBrace;
}

bool TDParser::IsClosingBracket() const {
  return FInput == itRBracket || FInput == itRSquare || FInput == itRBrace;
}

// expression = [term] { ("+" | "-" | "<" | ">" | "=" | "<=" | ">=") term }
// Comparisons bind like "+"; an operator at the start has an absent left operand ("-3").
std::uint32_t TDParser::Expression() {
  // Operators group from the left: "7-2-1" is Minus(Minus(7;2);1) = 4. A leading minus takes a
  // whole term as its operand, so "-2^2" is the negative of 2^2, that is -4.
  std::uint32_t node = NoNode;
  if (CanBeginTerm()) node = Term();
  while (!FAborted) {
    std::string_view name;
    switch (FInput) {
      case itPlus: name = "Plus"; break;
      case itMinus: name = "Minus"; break;
      case itLess: name = "Less"; break;
      case itGreater: name = "Greater"; break;
      case itEqual: name = "Equal"; break;
      default: return node;
    }
    // Kept because NextToken replaces FInput, and the test for a following "=" has to know which
    // sign came first.
    const TInputType op = FInput;
    NextToken();
    if (FInput == itEqual && (op == itLess || op == itGreater)) {
      name = op == itLess ? "LessOrEqual" : "GreaterOrEqual";
      NextToken();
    }
    const std::uint32_t right = Term();
    node = AddOperator(name, node, right);
  }
  return node;
}

// term = power { ("*" | "/" | name of a two-argument function) power }
std::uint32_t TDParser::Term() {
  // Also groups from the left, so "8/4*2" is 4. An identifier after an operand acts as an operator
  // if a function of that name takes two arguments; otherwise the term ends there and the
  // identifier stays current.
  std::uint32_t node = Power();
  while (!FAborted) {
    std::string name;
    const TFunction* function = nullptr;
    if (FInput == itMul) {
      name = "Mul";
    } else if (FInput == itDiv) {
      name = "Div";
    } else if (FInput == itIdent && (function = FindFunction(FText, 2)) != nullptr) {
      name = FText;  // "7 mod 3", "1 shl 4"
    } else {
      break;
    }
    NextToken();
    const std::uint32_t right = Power();
    const std::uint32_t args[2] = {node, right};
    node = AddNode(name, function ? function : FindFunction(name, 2), args, 2);
  }
  return node;
}

// power = factor [("^" | "**") factor]; "2^3^2" stops after "2^3", "2^-1" lacks its exponent.
std::uint32_t TDParser::Power() {
  std::uint32_t node = Factor();
  if (!FAborted && (FInput == itPower || FInput == itDoubleStar)) {
    NextToken();
    const std::uint32_t right = Factor();
    node = AddOperator("Power", node, right);
  }
  return node;
}

// factor = (number | call | bracket expression bracket | "¬" factor) ["!"]
// Brackets of the three kinds close each other.
std::uint32_t TDParser::Factor() {
  if (FAborted) return NoNode;
  // Brackets, call arguments and "¬" all recurse through Factor, so this one counter bounds the
  // depth of the call stack. The early return stands before the increment and keeps the count
  // balanced.
  if (FNesting >= MaxNesting) {
    Abort(pmNestedTooDeeply, MessageNumber(MaxNesting));
    return NoNode;
  }
  ++FNesting;
  std::uint32_t node = NoNode;
  switch (FInput) {
    case itNumber:
    case itReal:
      node = AddNumber(FNumber);
      NextToken();
      break;
    case itIdent:
      if (FunctionExists(FText)) {
        node = Call();
      } else {
        // The unknown name is used up, so parsing goes on behind it. The node stays absent, and
        // the operator above sees an empty operand.
        AddMessage(pmUndeclared, FText);
        NextToken();
      }
      break;
    case itLBracket:
    case itLSquare:
    case itLBrace: {
      ++FDepth;
      ExprTree.MaxDepth = std::max(ExprTree.MaxDepth, FDepth);
      NextToken();
      const std::uint64_t before = FTokenCount;
      node = Expression();
      if (FAborted) break;
      // An unchanged count means that nothing stood between the brackets, as in "()". The closing
      // bracket is still current and is taken below.
      if (FTokenCount == before) AddMessage(pmExpressionExpected, FText);
      if (IsClosingBracket()) {
        --FDepth;
        NextToken();
      } else {
        AddMessage(pmExpected, ")", FText);
      }
      break;
    }
    case itNot: {
      NextToken();
      const std::uint32_t arg = Factor();
      node = AddNode("not", FindFunction("not", 1), &arg, 1);
      break;
    }
    default:
      // The token is not used up. Callers notice this by the unchanged count and decide themselves
      // whether to step over it.
      AddMessage(pmExpressionExpected, FText);
      break;
  }
  // The sign belongs to the factor just read, so it binds tighter than the power: "2^3!" is 2^6 =
  // 64.
  if (!FAborted && FInput == itExclamation) {
    NextToken();
    node = AddNode("fact", FindFunction("fact", 1), &node, 1);
  }
  --FNesting;
  return node;
}

// call = name ["(" { "," | ";" | expression } ")"]
std::uint32_t TDParser::Call() {
  // Copied because the next NextToken clears FText.
  const std::string name = FText;
  NextToken();
  // Nested calls share the scratch array as a stack. In "max(1;min(2;3))" the inner call starts at
  // base 1, pushes 2 and 3, cuts the array back to one entry, and the outer call then pushes the
  // node of min.
  const std::size_t base = FArgScratch.size();
  if (IsOpeningBracket()) {
    ++FDepth;
    ExprTree.MaxDepth = std::max(ExprTree.MaxDepth, FDepth);
    NextToken();
    while (!FAborted) {
      if (IsClosingBracket()) {
        --FDepth;
        NextToken();
        break;
      }
      if (FInput == itEOI) {
        AddMessage(pmExpected, Translate("')', ',' or expression"), FText);
        break;
      }
      // Separators are merely passed over, so "max(3;;7)" has two arguments and not three with an
      // empty one in the middle.
      if (FInput == itComma || FInput == itSemicolon || FInput == itNone) {
        NextToken();
        continue;
      }
      const std::uint64_t before = FTokenCount;
      const std::uint32_t arg = Expression();
      if (FTokenCount == before) {
        AddMessage(pmExpressionExpected, FText);
        // Steps over the token that Expression could not use; without this the loop would meet the
        // same token again and again.
        NextToken();
        continue;
      }
      FArgScratch.push_back(arg);
    }
  }
  // A name without a bracket arrives here with a count of 0 and is looked up as a function without
  // parameters.
  const std::uint32_t count = static_cast<std::uint32_t>(FArgScratch.size() - base);
  const TFunction* function = FindFunction(name, static_cast<int>(count));
  if (!function && !FAborted) AddMessage(pmParameterCount, MessageNumber(count));
  const std::uint32_t node = AddNode(name, function, FArgScratch.data() + base, count);
  FArgScratch.resize(base);
  return node;
}

// ---------------------------------------------------------------------------------------------
// Values

long double TDParser::GetValue(long double Min, long double Default, long double Max) {
  NextToken();
  // The constructor cleared the tree only once, so a second value read by the same parser needs it
  // emptied again. After the call the tree stays available, for example to Dump.
  ExprTree.Clear();
  if (FInput == itIdent && (EqualsNoCase(FText, "MIN") || EqualsNoCase(FText, "MAX"))) {
    // The keyword unless a bracket follows, so "max(3;7)" still calls the function. Text after
    // the keyword ("max-1") is left unread and reported as unused when the parser closes.
    std::size_t p = FPos;
    while (p < FLength) {
      const std::uint8_t k = FCharClass[static_cast<unsigned char>(FData[p])];
      if (k != ccBlank && k != ccLineEnd) break;
      ++p;
    }
    const char next = p < FLength ? FData[p] : '\0';
    if (next != '(' && next != '[' && next != '{') {
      // The caller's own limit is returned directly, with no tree built and no range check.
      const long double limit = EqualsNoCase(FText, "MIN") ? Min : Max;
      NextToken();
      return limit;
    }
  }
  ExprTree.Root = Expression();
  long double result = Default;
  if (!FAborted) {
    try {
      const TVector value = Evaluate(ExprTree.Root);
      // An empty vector, as from empty text or a name that matched no function, leaves the default
      // in place. The default goes through the same limit checks as a computed value.
      if (!value.empty()) result = value[0];
    } catch (const std::exception& e) {
      // A function that throws ends only this evaluation: its text becomes an internal error
      // message and the default is used.
      AddMessage(24, e.what());
    }
  }
  const auto rangeText = [&](long double v) { return RangeText(v, Min, Max); };
  // Has to come before the limits, since both comparisons are false for a NaN and would let it
  // through.
  if (std::isnan(result)) {
    // No limit is nearer than another: fall back to the default.
    AddMessage(pmValueRange, rangeText(result));
    result = Default;
  }
  if (result < Min) {
    AddMessage(pmValueRange, rangeText(result));
    result = Min;
  } else if (result > Max) {
    AddMessage(pmValueRange, rangeText(result));
    result = Max;
  }
  return result;
}

int TDParser::GetMs(int Min, int /*Default*/, int Max) {
  constexpr std::size_t MaxNumbers = 32;
  long double numbers[MaxNumbers];
  std::size_t count = 0;
  NextToken();
  while (FInput != itEOI) {
    if (FInput != itNumber && FInput != itReal) {
      AddMessage(pmExpressionExpected, "");
      break;
    }
    // ReadMantissa already folds colons, so "1:30" arrives as the single number 90. Numbers that
    // arrive apart, with colon tokens between them, are collected here.
    if (count < MaxNumbers) numbers[count++] = FNumber;
    NextToken();
    if (FInput != itColon) break;
    NextToken();
  }
  static constexpr long double Factors[] = {1000.0L, 60000.0L, 3600000.0L, 86400000.0L};
  // The weights count from the last number, which is seconds: 1 and 30 give 30 * 1000 + 1 * 60000
  // = 90000, the same as the single number 90. Without any number the sum is 0.
  long double sum = 0;
  for (std::size_t k = 0; k < std::size(Factors) && k < count; ++k)
    sum += numbers[count - 1 - k] * Factors[k];
  long double result = RoundEven(sum);
  const auto rangeText = [&](long double v) { return RangeText(v, Min, Max); };
  // A NaN would pass both limit checks, and converting it to int is undefined.
  if (std::isnan(result)) result = 0;
  if (result < Min) {
    AddMessage(pmValueRange, rangeText(result));
    return Min;
  }
  if (result > Max) {
    AddMessage(pmValueRange, rangeText(result));
    return Max;
  }
  return static_cast<int>(result);
}
