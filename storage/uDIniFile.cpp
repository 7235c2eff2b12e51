/*
 * Holds an options file in memory as ordered sections and keys, reads it on first access and
 * writes it back whole. Registered routines carry values between the program's objects and this
 * text: RWData(false) drops the text and lets them read, RWData(true) lets them write and then
 * saves. The typed, control and form methods all read through FindPair and write through
 * WriteString. Changes collect in FChanges while FFileText keeps the file as last read or saved;
 * Save needs both to merge with a file that was changed outside.
 */
#include "storage/uDIniFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>

#include "common/uMsg.h"
#include "common/uStrings.h"
#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "expr/uParserMsg.h"
#include "storage/uCharset.h"
#include "storage/uFile.h"
#include "storage/uFiles.h"
#include "storage/uLog.h"
#include "storage/uWatch.h"

TDIniFile* MainIni = nullptr;
TDIniFile* LocalIni = nullptr;

// The order must follow TWindowState, because RWEnum uses the enumeration value as an index into
// these names.
static constexpr std::array<std::string_view, 3> WindowStateNames = {"wsNormal", "wsMinimized", "wsMaximized"};
const TEnumInfo WindowStateInfo = {"TWindowState", WindowStateNames};

// Commas removed, then the shared decimal rule: blanks and tabs skipped, a run of signs
// (each "-" flips), digits up to the first other character; no digits give 0.
static std::int64_t IniInteger(const std::string& Text) {
  // Commas go first because ReadDecimal would stop at one: "1,234" gives 1234, not 1.
  const std::string digits = DelChars(Text, ',');
  std::size_t pos = 0;
  return ReadDecimal(digits, pos);
}

// The same, clamped to the range of the value it is read into: a number too large for it
// gives its limit, never a wrapped-around value.
template <class T>
static T IniIntegerAs(const std::string& Text) {
  // The clamping is done in 64 bits, so T's whole range has to fit into std::int64_t. For int,
  // "3000000000" gives 2147483647.
  return static_cast<T>(std::clamp<std::int64_t>(IniInteger(Text), std::numeric_limits<T>::min(),
                                                 std::int64_t(std::numeric_limits<T>::max())));
}

// Nothing is read here: FLoaded stays false until the first access goes through EnsureLoaded.
TDIniFile::TDIniFile(const std::string& FileName) {
  SetFileName(FileName);
  FSaved = true;
}

TDIniFile::~TDIniFile() {
  // Neither a save tick nor a reload may reach this object while its last save runs (a
  // failing save asks a question, whose loop runs timers and activation checks).
  FSaveTimer.reset();
  StopWatching();
  // Only the text in memory is saved; the registered routines are not called, since their objects
  // may be gone by now. UnregisterRW is where a routine hands over its last values.
  if (!FSaved) Save();
}

// --- Loading and saving ------------------------------------------------------------------

void TDIniFile::Parse(std::string_view Text, std::vector<TIniSection>& Sections) {
  // Names and values are kept exactly as they stand, without trimming blanks. Repeated sections
  // and keys stay as separate entries, and the lookups take the first.
  Sections.clear();
  std::size_t pos = 0;
  while (pos < Text.size()) {
    const std::string line = ReadToNewLine(Text, pos);
    if (line.empty()) continue;
    if (line[0] == '[') {
      // The closing bracket is optional: "[Main]" and "[Main" both give "Main". The test end > 1
      // keeps a line of just "[" within bounds; it gives an empty name.
      std::size_t end = line.size();
      if (end > 1 && line[end - 1] == ']') --end;
      Sections.push_back({line.substr(1, end - 1), {}});
      continue;
    }
    if (Sections.empty()) continue;  // lines before the first section mean nothing
    // The first "=" divides the line, so "a=b=c" is key "a" with value "b=c". A line without "="
    // becomes a key with an empty value, which Text writes back as "key=".
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
      Sections.back().Keys.push_back({line, {}});
    else
      Sections.back().Keys.push_back({line.substr(0, eq), line.substr(eq + 1)});
  }
}

// The file's text as UTF-8. A marked file is UTF-8 whatever a stray byte in it says; one
// without a mark is UTF-8 when valid, else windows-1250.
static bool ReadIniText(const std::string& FileName, std::string& Text) {
  std::string bytes;
  std::uint8_t charset;
  if (!ReadBufferFromFile(FileName, bytes, charset)) return false;
  // A byte-order mark cut short would otherwise become part of the first section's name.
  if (charset == fcAnsi && bytes.starts_with("\xEF\xBB")) bytes.erase(0, 2);
  Text = DecodeFileText(std::move(bytes), charset);
  return true;
}

// Works on local sections only, so neither MainIni nor any other object is touched. A key whose
// value has no digits gives 0, not nothing.
std::optional<std::int64_t> TDIniFile::PeekNum(const std::string& FileName, const std::string& Section,
                                               const std::string& Key) {
  std::string text;
  if (!ReadIniText(FileName, text)) return std::nullopt;
  std::vector<TIniSection> sections;
  Parse(text, sections);
  // The first section and key of the name, as FindPair takes them.
  const auto section = std::find_if(sections.begin(), sections.end(), [&](const TIniSection& S) { return S.Name == Section; });
  if (section == sections.end()) return std::nullopt;
  const auto pair = std::find_if(section->Keys.begin(), section->Keys.end(), [&](const TStringPair& P) { return P.Name == Key; });
  if (pair == section->Keys.end()) return std::nullopt;
  return IniInteger(pair->Value);
}

void TDIniFile::Load(const std::string& FileName) {
  FSections.clear();
  FChanges.clear();
  // Our own file sets the base that later saves compare the disk with; another file's text
  // replaces the content but says nothing about what our file held.
  const bool own = FileName == FFileName;
  FForeign = !own;
  struct stat st;
  // Only ENOENT means a missing file. Any other stat failure goes on to the read, so that a file
  // which exists but can't be reached is not mistaken for an empty one and later overwritten.
  if (stat(FileName.c_str(), &st) != 0 && errno == ENOENT) {
    // The empty base matters: if another program creates the file before our first save, its text
    // differs from the base and Save merges it.
    if (own) SetBase({});
    FLoaded = true;
    FSaved = true;
    return;
  }
  std::string text;
  if (!ReadIniText(FileName, text)) {
    FLoaded = false;  // the next access tries again; nothing is written meanwhile
    return;
  }
  Parse(text, FSections);
  // Parse has copied what it needs into FSections, so the text can be moved into the base.
  if (own) SetBase(std::move(text));
  FLoaded = true;
  FSaved = true;
}

// The name is stored with the text because Save merges only while the two names agree; after
// SetFileName the old base says nothing about the new file.
void TDIniFile::SetBase(std::string Text) {
  FFileText = std::move(Text);
  FBaseName = FFileName;
}

// Our changes as writes and deletions from the base's content to the present one, for
// content that came from another file (a Load) and so has no change list of its own.
std::vector<TDIniFile::TChange> TDIniFile::ChangesFromBase() const {
  // Example: base a=1, b=2 and present a=1, c=3 give a deletion of b and a write of c; a is equal
  // and gives nothing. Only keys are compared, so a section without keys leaves no entry.
  std::vector<TIniSection> base;
  Parse(FFileText, base);
  auto find = [](const std::vector<TIniSection>& sections, const std::string& section,
                 const std::string& key) -> const std::string* {
    for (const TIniSection& s : sections) {
      if (s.Name != section) continue;
      for (const TStringPair& p : s.Keys)
        if (p.Name == key) return &p.Value;
      return nullptr;  // the first section of a name is the one that counts
    }
    return nullptr;
  };
  std::vector<TChange> changes;
  for (const TIniSection& s : base)
    for (const TStringPair& p : s.Keys)
      if (find(FSections, s.Name, p.Name) == nullptr) changes.push_back({TChange::ckDelete, s.Name, p.Name, {}});
  for (const TIniSection& s : FSections) {
    for (const TStringPair& p : s.Keys) {
      const std::string* old = find(base, s.Name, p.Name);
      if (old == nullptr || *old != p.Value) changes.push_back({TChange::ckWrite, s.Name, p.Name, p.Value});
    }
  }
  return changes;
}

// FLoaded stays false after a failed read, so each access tries again. After a failed Load of
// another file, the next access therefore reads this object's own file.
void TDIniFile::EnsureLoaded() {
  if (!FLoaded) Load(FFileName);
}

std::string TDIniFile::Text() const {
  // Per section 6 characters besides the name: the two brackets, CR LF and the separating empty
  // line; per key 3: "=" and CR LF. The first section has no separator, so the sum is 2 too large,
  // which is harmless for a reservation.
  std::size_t size = 2;
  for (const TIniSection& s : FSections) {
    size += s.Name.size() + 6;
    for (const TStringPair& p : s.Keys) size += p.Name.size() + p.Value.size() + 3;
  }
  std::string text;
  text.reserve(size);
  text += "\r\n";
  for (std::size_t i = 0; i < FSections.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += '[';
    text += FSections[i].Name;
    text += "]\r\n";
    for (const TStringPair& p : FSections[i].Keys) {
      text += p.Name;
      text += '=';
      text += p.Value;
      text += "\r\n";
    }
  }
  return text;
}

bool TDIniFile::Save() {
  // Never write what was not read: an unreadable file would otherwise be replaced by an
  // empty one.
  EnsureLoaded();
  if (!FLoaded) return FSaved = false;

  // Another program saved the file since we last read it: take its content and replay our
  // own changes on top, so that neither loses the keys it wrote. A file this object never
  // read has nothing to merge: what is in memory (a Load of another file) replaces it.
  std::string onDisk;
  // Example: the base holds a=1, b=1, we set b=2, and the disk now holds a=5, b=1. The disk's text
  // is parsed and our write of b replayed, which gives a=5, b=2.
  if (FBaseName == FFileName && FileExists(FFileName) && ReadIniText(FFileName, onDisk) && onDisk != FFileText) {
    // After a Load of another file, FChanges lists only what was altered since that Load, not how
    // the loaded content differs from our file, so the changes are worked out by comparison.
    std::vector<TChange> changes = FForeign ? ChangesFromBase() : std::move(FChanges);
    Parse(onDisk, FSections);
    // The replay below fills FChanges again through the same methods. Should the write then fail,
    // our changes are still listed, and since the base is also unchanged, the next save merges
    // anew.
    FChanges.clear();
    for (const TChange& c : changes) {
      switch (c.Kind) {
        case TChange::ckWrite: SetValue(c.Section, c.Key, c.Value); break;
        case TChange::ckDelete: DeleteValue(c.Section, c.Key); break;
        case TChange::ckEmpty: EmptySection(c.Section); break;
      }
    }
    MainLogAdd("Merged changes made outside into " + FFileName, mlDebug);
  }

  std::string text = Text();
  if (!WriteStringToFile(FFileName, text, false, 1)) return FSaved = false;
  // The base moves on only after a successful write, so that it never claims a content the disk
  // did not receive.
  SetBase(std::move(text));
  FForeign = false;
  FChanges.clear();
  return FSaved = true;
}

bool TDIniFile::SaveAs(const std::string& FileName) {
  EnsureLoaded();
  if (!FLoaded) return FSaved = false;
  return FSaved = WriteStringToFile(FileName, Text(), false, 1);
}

void TDIniFile::Clear() { FSections.clear(); }

// --- Text access -------------------------------------------------------------------------

int TDIniFile::FindSection(const std::string& Section) {
  EnsureLoaded();
  // Names are compared exactly, including upper and lower case. The index holds only until
  // sections are replaced by a Load or a merge.
  for (std::size_t i = 0; i < FSections.size(); ++i)
    if (FSections[i].Name == Section) return int(i);
  return -1;
}

int TDIniFile::FindValue(int SectionIndex, const std::string& Key) {
  EnsureLoaded();
  // The -1 of a section not found is accepted here, so callers can pass FindSection's result on
  // unchecked.
  if (SectionIndex < 0 || SectionIndex >= int(FSections.size())) return -1;
  const std::vector<TStringPair>& keys = FSections[SectionIndex].Keys;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].Name == Key) return int(i);
  return -1;
}

// The pointer leads into FSections and is valid only until the next write, deletion or load; use
// it at once and don't keep it.
TStringPair* TDIniFile::FindPair(const std::string& Section, const std::string& Key) {
  const int s = FindSection(Section);
  const int k = FindValue(s, Key);
  return k < 0 ? nullptr : &FSections[s].Keys[k];
}

bool TDIniFile::ValueExists(const std::string& Section, const std::string& Key) {
  return FindPair(Section, Key) != nullptr;
}

std::string TDIniFile::ReadString(const std::string& Section, const std::string& Key, const std::string& Default) {
  const TStringPair* pair = FindPair(Section, Key);
  return pair ? pair->Value : Default;
}

void TDIniFile::SetValue(const std::string& Section, const std::string& Key, const std::string& Value) {
  int s = FindSection(Section);
  if (s < 0) {
    // The new section gets no change entry of its own: replaying the write of its key creates it
    // again.
    FSections.push_back({Section, {}});
    s = int(FSections.size()) - 1;
  }
  const int k = FindValue(s, Key);
  if (k >= 0) {
    // An equal value leaves no entry in FChanges. Routines write all their values at each save,
    // and without this test a merge would put our old values over those another program has
    // changed.
    if (FSections[s].Keys[k].Value == Value) return;
    FSections[s].Keys[k].Value = Value;
  } else {
    FSections[s].Keys.push_back({Key, Value});
  }
  FChanges.push_back({TChange::ckWrite, Section, Key, Value});
}

// The text counts as unsaved even if the value was equal. Save's replay calls SetValue directly
// and sets FSaved itself once the write is done.
void TDIniFile::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
  SetValue(Section, Key, Value);
  FSaved = false;
}

void TDIniFile::DeleteValue(const std::string& Section, const std::string& Key) {
  const int s = FindSection(Section);
  const int k = FindValue(s, Key);
  if (k < 0) return;
  FSections[s].Keys.erase(FSections[s].Keys.begin() + k);
  FChanges.push_back({TChange::ckDelete, Section, Key, {}});
  FSaved = false;
}

// The section's "[name]" line stays. One ckEmpty entry stands for all its keys, so in a merge the
// keys another program added to the section go too.
void TDIniFile::EmptySection(const std::string& Section) {
  const int s = FindSection(Section);
  if (s < 0 || FSections[s].Keys.empty()) return;
  FSections[s].Keys.clear();
  FChanges.push_back({TChange::ckEmpty, Section, {}, {}});
  FSaved = false;
}

// --- Typed access ------------------------------------------------------------------------

int TDIniFile::ReadNum(const std::string& Section, const std::string& Key, int Default) {
  const TStringPair* pair = FindPair(Section, Key);
  return pair ? IniIntegerAs<int>(pair->Value) : Default;
}

std::int64_t TDIniFile::ReadNum(const std::string& Section, const std::string& Key, std::int64_t Default) {
  const TStringPair* pair = FindPair(Section, Key);
  return pair ? IniInteger(pair->Value) : Default;
}

// Any number but 0 is true, so "1" and "-1" both are. A word such as "true" has no digits and
// reads as false.
bool TDIniFile::ReadBool(const std::string& Section, const std::string& Key, bool Default) {
  const TStringPair* pair = FindPair(Section, Key);
  return pair ? IniInteger(pair->Value) != 0 : Default;
}

long double TDIniFile::ReadFloat(const std::string& Section, const std::string& Key, long double Default) {
  const TStringPair* pair = FindPair(Section, Key);
  if (pair == nullptr) return Default;
  // The parser's messages end with this local object; nothing here passes them on to the user.
  TParserMessages messages;
  return StrToValF(pair->Value, false, &messages, -1.1e4932L, Default, 1.1e4932L);
}

TDateTime TDIniFile::ReadDateTime(const std::string& Section, const std::string& Key, TDateTime Default) {
  const TStringPair* pair = FindPair(Section, Key);
  if (pair == nullptr || pair->Value == "~") return 0;
  if (pair->Value.empty()) return Default;
  return SToDateTime(pair->Value, nsProgram);
}

void TDIniFile::WriteNum(const std::string& Section, const std::string& Key, std::int64_t Value) {
  WriteString(Section, Key, std::to_string(Value));
}

void TDIniFile::WriteBool(const std::string& Section, const std::string& Key, bool Value) {
  WriteString(Section, Key, Value ? "1" : "0");
}

void TDIniFile::WriteFloat(const std::string& Section, const std::string& Key, long double Value) {
  WriteString(Section, Key, FToS(Value, nsProgram));
}

void TDIniFile::WriteDateTime(const std::string& Section, const std::string& Key, TDateTime Value) {
  WriteString(Section, Key, DTToStr(0, nsProgram, Value));
}

// --- Read or write -----------------------------------------------------------------------

void TDIniFile::RWBool(const std::string& Section, const std::string& Key, bool& Value, bool Save) {
  if (Save)
    WriteBool(Section, Key, Value);
  else
    Value = ReadBool(Section, Key, Value);
}

// Only the written form differs from RWBool; ReadBool takes -1 and 1 alike, so either method reads
// what the other wrote.
void TDIniFile::RWBoolM(const std::string& Section, const std::string& Key, bool& Value, bool Save) {
  if (Save)
    WriteNum(Section, Key, Value ? -1 : 0);
  else
    Value = ReadBool(Section, Key, Value);
}

void TDIniFile::RWNum(const std::string& Section, const std::string& Key, std::int32_t& Value, bool Save) {
  if (Save)
    WriteNum(Section, Key, Value);
  else
    Value = ReadNum(Section, Key, Value);
}

// Goes through the 64-bit ReadNum, because the int one would cut values above 2147483647. A stored
// "-5" gives 0 and "5000000000" gives 4294967295.
void TDIniFile::RWNum(const std::string& Section, const std::string& Key, std::uint32_t& Value, bool Save) {
  if (Save)
    WriteNum(Section, Key, std::int64_t(Value));
  else
    Value = static_cast<std::uint32_t>(std::clamp<std::int64_t>(ReadNum(Section, Key, std::int64_t(Value)), 0,
                                                                 std::numeric_limits<std::uint32_t>::max()));
}

void TDIniFile::RWNum(const std::string& Section, const std::string& Key, std::int64_t& Value, bool Save) {
  if (Save)
    WriteNum(Section, Key, Value);
  else
    Value = ReadNum(Section, Key, Value);
}

void TDIniFile::RWFloat(const std::string& Section, const std::string& Key, double& Value, bool Save) {
  if (Save)
    WriteFloat(Section, Key, Value);
  else
    Value = static_cast<double>(ReadFloat(Section, Key, Value));
}

void TDIniFile::RWFloat(const std::string& Section, const std::string& Key, long double& Value, bool Save) {
  if (Save)
    WriteFloat(Section, Key, Value);
  else
    Value = ReadFloat(Section, Key, Value);
}

void TDIniFile::RWString(const std::string& Section, const std::string& Key, std::string& Value, bool Save) {
  if (Save)
    WriteString(Section, Key, Value);
  else
    Value = ReadString(Section, Key, Value);
}

// A missing key must leave Value untouched, hence FindPair and not ReadString with Value as
// default: the default would be unescaped too, and the "\t" in a path like C:\temp would become a
// tab.
void TDIniFile::RWEscapedString(const std::string& Section, const std::string& Key, std::string& Value, bool Save) {
  if (Save) {
    WriteString(Section, Key, EscapeText(Value));
  } else if (const TStringPair* pair = FindPair(Section, Key)) {
    Value = UnescapeText(pair->Value);
  }
}

void TDIniFile::RWDateTime(const std::string& Section, const std::string& Key, TDateTime& Value, bool Save) {
  if (Save)
    WriteDateTime(Section, Key, Value);
  else
    Value = ReadDateTime(Section, Key, Value);
}

// TWindowState is stored under the key "WindowState" by name, for example "wsMaximized". An index
// past the last name is written as a number, and reading accepts a number as well, without a range
// check. Text that is neither a known name nor starts with a digit leaves Value as it was.
void TDIniFile::RWEnum(const std::string& Section, const TEnumInfo& Info, int& Value, bool Save) {
  std::string key(Info.TypeName);
  if (!key.empty() && key[0] == 'T') key.erase(0, 1);
  if (Save) {
    if (Value >= 0 && std::size_t(Value) < Info.Names.size())
      WriteString(Section, key, std::string(Info.Names[Value]));
    else
      WriteNum(Section, key, Value);
    return;
  }
  const TStringPair* pair = FindPair(Section, key);
  if (pair == nullptr) return;
  for (std::size_t i = 0; i < Info.Names.size(); ++i) {
    if (pair->Value == Info.Names[i]) {
      Value = int(i);
      return;
    }
  }
  if (!pair->Value.empty() && pair->Value[0] >= '0' && pair->Value[0] <= '9')
    Value = IniIntegerAs<int>(pair->Value);
}

// Reading ignores Value and a missing key gives Default; saving ignores Default. The two Def forms
// below work alike.
int TDIniFile::RWNumDef(const std::string& Section, const std::string& Key, int Default, int Value, bool Save) {
  if (!Save) return ReadNum(Section, Key, Default);
  WriteNum(Section, Key, Value);
  return Value;
}

bool TDIniFile::RWBoolDef(const std::string& Section, const std::string& Key, bool Default, bool Value, bool Save) {
  if (!Save) return ReadBool(Section, Key, Default);
  WriteBool(Section, Key, Value);
  return Value;
}

std::string TDIniFile::RWStringDef(const std::string& Section, const std::string& Key, const std::string& Default,
                                   const std::string& Value, bool Save) {
  if (!Save) return ReadString(Section, Key, Default);
  WriteString(Section, Key, Value);
  return Value;
}

// --- Controls ----------------------------------------------------------------------------

std::string ControlBaseName(const std::string& Name) {
  // The upper-case copy serves only the comparison; the result is cut from Name and keeps its
  // case. A prefix match returns at once, so digits after it stay: "Edit1" gives "1".
  std::string upper = Name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  for (std::string_view prefix : {"DBUTTON", "BUTTON", "COMBOBOX", "EDIT", "MEMO"})
    if (BeginsWith(upper, prefix)) return Name.substr(prefix.size());
  std::size_t end = Name.size();
  while (end > 0 && Name[end - 1] >= '0' && Name[end - 1] <= '9') --end;
  // The underscore goes only if digits were removed after it: "Check_12" gives "Check", while
  // "Check_" stays whole.
  if (end < Name.size() && end > 0 && Name[end - 1] == '_') --end;
  return Name.substr(0, end);
}

void TDIniFile::RWComboBox(const std::string& Section, TRWComboBoxControl& ComboBox, bool Save) {
  // Controls whose names reduce to the same key share one value within a section, as "EditName"
  // and "MemoName" both give "Name".
  const std::string key = ControlBaseName(ComboBox.Name());
  // The change event is off while the value is set, so that reading the options does not act like
  // a choice made by the user.
  ComboBox.SetChangeEventEnabled(false);
  // A drop-down list is stored as its item's index, so reordering its items changes what a stored
  // value means; the other kinds are stored as text.
  if (ComboBox.IsDropDownList()) {
    int index = ComboBox.ItemIndex();
    RWNum(Section, key, index, Save);
    if (!Save) ComboBox.SetItemIndex(index);
  } else {
    std::string text = ComboBox.Text();
    RWString(Section, key, text, Save);
    if (!Save) ComboBox.SetText(text);
  }
  ComboBox.SetChangeEventEnabled(true);
}

void TDIniFile::RWCheckBox(const std::string& Section, TRWCheckBoxControl& CheckBox, bool Save) {
  bool checked = CheckBox.Checked();
  RWBool(Section, ControlBaseName(CheckBox.Name()), checked, Save);
  if (!Save) CheckBox.SetChecked(checked);
}

void RWFormPos(TDIniFile& Ini, TFormPlacement& Form, bool Save) {
  if (!Save) {
    Form.UseDesktopMonitor();
    // This comes before Position() is asked below, so that a form now reporting poDesigned gets
    // its stored Left and Top whatever its position was before.
    Form.SetPosition(poDesigned);
  }
  const std::string section = Form.Name();
  TBounds bounds = Form.Bounds();
  TWindowState state = Form.WindowState();
  if (Form.Sizeable()) {
    // A minimised form is recorded as normal, so that it does not open minimised next time.
    if (Save && state == wsMinimized) state = wsNormal;
    Ini.RWEnum(section, WindowStateInfo, state, Save);
  }
  // A maximised form keeps the normal bounds saved before.
  if (Save && state == wsMaximized) return;
  const TPosition position = Form.Position();
  if (position != poDefault && position != poDefaultSizeOnly && Form.Sizeable()) {
    Ini.RWNum(section, "Width", bounds.Width, Save);
    Ini.RWNum(section, "Height", bounds.Height, Save);
  }
  if (position == poDesigned || position == poDefaultSizeOnly) {
    // The centred corner is the default for missing Left and Top keys. It needs the final size, so
    // Width and Height must be read before it.
    if (!Save) Form.CenteredPosition(bounds.Width, bounds.Height, bounds.Left, bounds.Top);
    Ini.RWNum(section, "Left", bounds.Left, Save);
    Ini.RWNum(section, "Top", bounds.Top, Save);
  }
  if (!Save) {
    // The bounds come before the state, so a form about to be maximised has received its normal
    // bounds first.
    Form.SetBounds(bounds);
    if (Form.Sizeable()) Form.SetWindowState(state);
  }
}

// --- Registration ------------------------------------------------------------------------

static std::string RoutineNumber(const TRWOptions& RW) {
  // The address serves only as a label that pairs the two kinds of log lines. Objects of one class
  // registering the same method show the same number.
  return std::to_string(reinterpret_cast<std::uintptr_t>(RW.Method));
}

void TDIniFile::RWData(bool Save) {
  if (!Save) {
    // Both steps are needed: Clear alone would leave an empty text that counts as loaded. With
    // FLoaded false, the first routine that reads makes the file be parsed again.
    Clear();
    FLoaded = false;
  }
  // A routine may register or unregister others while it runs.
  const std::vector<TRWOptions> routines = FRWList;
  for (const TRWOptions& rw : routines) rw.Call(Save);
  // The parameter Save hides the method of that name, hence this->. The routines must have written
  // before it runs.
  if (Save) this->Save();
}

void TDIniFile::RegisterRW(const TRWOptions& RW) {
  if (!RW) return;
  MainLogAdd("RegisterRW " + RoutineNumber(RW), mlDebug);
  FRWList.push_back(RW);
  // The new routine reads its values at once, so its object must be ready to receive them when it
  // registers.
  RW.Call(false);
}

void TDIniFile::UnregisterRW(const TRWOptions& RW) {
  if (!RW) return;
  MainLogAdd("UnregisterRW " + RoutineNumber(RW), mlDebug);
  // The routine writes its values a last time, so its object must still be alive. They go into the
  // text in memory; the file follows with the next save or the destructor.
  RW.Call(true);
  // The entry of this very object: two instances registering the same method must not
  // leave the freed one behind.
  auto it = std::find_if(FRWList.begin(), FRWList.end(),
                         [&](const TRWOptions& r) { return r.Method == RW.Method && r.Object == RW.Object; });
  if (it != FRWList.end()) FRWList.erase(it);
}

void CreateIniFiles() {
  // An object that already exists is kept, so a repeated call changes nothing.
  if (MainIni == nullptr) MainIni = new TDIniFile(MainIniFileName);
  if (LocalIni == nullptr) LocalIni = new TDIniFile(LocalIniFileName);
}

void FreeIniFiles() {
  // The destructor writes unsaved text. Setting the pointer to null afterwards lets CreateIniFiles
  // make a new object and makes a second call harmless.
  delete MainIni;
  MainIni = nullptr;
  delete LocalIni;
  LocalIni = nullptr;
}

// --- Escapes -----------------------------------------------------------------------------

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string UnescapeText(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    // A backslash at the very end has nothing to escape and is kept.
    if (c != '\\' || i + 1 >= Text.size()) {
      out += c;
      continue;
    }
    const char e = Text[++i];
    switch (e) {
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'v': out += '\v'; break;
      case 'f': out += '\f'; break;
      case 'r': out += '\r'; break;
      case 'e':
      case 'E': out += '\x1B'; break;
      case 'x':
      case 'u': {
        // Hexadecimal digits: two for \x (a byte), up to four for \u (a character).
        const std::size_t most = e == 'x' ? 2 : 4;
        std::uint32_t code = 0;
        std::size_t n = 0;
        // Stops at the first other character, so "\x4G" gives byte 4 and then "G". Without any
        // digit the letter itself is output.
        while (n < most && i + 1 < Text.size() && HexDigit(Text[i + 1]) >= 0) {
          code = code * 16 + std::uint32_t(HexDigit(Text[++i]));
          ++n;
        }
        if (n == 0)
          out += e;
        else if (e == 'x')
          out += char(code);
        else
          AppendUTF8(out, char32_t(code));
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          // Up to three octal digits: "\101" gives 65, the letter A. Three digits can exceed a
          // byte, so only the low 8 bits are kept: "\777" is 511 and gives 255.
          unsigned code = unsigned(e - '0');
          for (int n = 1; n < 3 && i + 1 < Text.size() && Text[i + 1] >= '0' && Text[i + 1] <= '7'; ++n)
            code = code * 8 + unsigned(Text[++i] - '0');
          out += char(code & 0xFF);
        } else {
          out += e;  // \\ \" \' \? and any other character stand for themselves
        }
    }
  }
  return out;
}
