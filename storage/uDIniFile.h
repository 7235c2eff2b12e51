// The options file: ini-style text held completely in memory, read and written by registered
// routines. Written as UTF-8 with a byte-order mark and CR LF: an empty first line, then each
// section's "[name]" line and "key=value" lines, an empty line between sections.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/uTypes.h"
#include "storage/uDFile.h"

struct TIniSection {
  std::string Name;
  std::vector<TStringPair> Keys;
};

// The value names of an enumeration, for RWEnum: the key is the type name without its "T".
struct TEnumInfo {
  std::string_view TypeName;                 // "TWindowState"
  std::span<const std::string_view> Names;  // "wsNormal", "wsMinimized", …
};

// A combo box or check box as the options file sees it; the Qt forms implement these.
class TRWComboBoxControl {
 public:
  virtual ~TRWComboBoxControl() = default;
  virtual std::string Name() const = 0;
  virtual bool IsDropDownList() const = 0;
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int Index) = 0;
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& Text) = 0;
  virtual void SetChangeEventEnabled(bool Enabled) = 0;
};

class TRWCheckBoxControl {
 public:
  virtual ~TRWCheckBoxControl() = default;
  virtual std::string Name() const = 0;
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool Checked) = 0;
};

enum TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
extern const TEnumInfo WindowStateInfo;

enum TPosition : std::uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};

struct TBounds {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TBounds&) const = default;
};

// A form's placement as RWFormPos sees it.
class TFormPlacement {
 public:
  virtual ~TFormPlacement() = default;
  virtual std::string Name() const = 0;
  virtual bool Sizeable() const = 0;
  virtual TPosition Position() const = 0;
  virtual void SetPosition(TPosition Position) = 0;
  // Before reading, placement follows the whole desktop rather than one monitor.
  virtual void UseDesktopMonitor() = 0;
  virtual TWindowState WindowState() const = 0;
  virtual void SetWindowState(TWindowState State) = 0;
  virtual TBounds Bounds() const = 0;
  virtual void SetBounds(const TBounds& Bounds) = 0;
  // The top-left corner of a Width x Height form centred over the main form, or, for the main form
  // itself, centred in its monitor's work area.
  virtual void CenteredPosition(int Width, int Height, int& Left, int& Top) const = 0;
};

class TDIniFile : public TDFile {
 public:
  explicit TDIniFile(const std::string& FileName);
  ~TDIniFile() override;

  // --- Text access (each parses the file first when it is not loaded) ---
  int FindSection(const std::string& Section);
  int FindValue(int SectionIndex, const std::string& Key);
  bool ValueExists(const std::string& Section, const std::string& Key);
  std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default);
  void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
  void DeleteValue(const std::string& Section, const std::string& Key);
  void EmptySection(const std::string& Section);

  // A number of FileName read as ReadNum reads it, without an object of the file and without
  // reports: for a look before the application exists. Nothing when the file is missing or
  // unreadable or lacks the key.
  static std::optional<std::int64_t> PeekNum(const std::string& FileName, const std::string& Section,
                                             const std::string& Key);

  // --- Typed access ---
  int ReadNum(const std::string& Section, const std::string& Key, int Default);
  std::int64_t ReadNum(const std::string& Section, const std::string& Key, std::int64_t Default);
  bool ReadBool(const std::string& Section, const std::string& Key, bool Default);
  long double ReadFloat(const std::string& Section, const std::string& Key, long double Default);
  TDateTime ReadDateTime(const std::string& Section, const std::string& Key, TDateTime Default);
  void WriteNum(const std::string& Section, const std::string& Key, std::int64_t Value);
  void WriteBool(const std::string& Section, const std::string& Key, bool Value);
  void WriteFloat(const std::string& Section, const std::string& Key, long double Value);
  void WriteDateTime(const std::string& Section, const std::string& Key, TDateTime Value);

  // --- Read or write: Save writes Value, otherwise Value is read with its content as default ---
  void RWBool(const std::string& Section, const std::string& Key, bool& Value, bool Save);
  // True is stored as all bits set (-1).
  void RWBoolM(const std::string& Section, const std::string& Key, bool& Value, bool Save);
  void RWNum(const std::string& Section, const std::string& Key, std::int32_t& Value, bool Save);
  void RWNum(const std::string& Section, const std::string& Key, std::uint32_t& Value, bool Save);
  void RWNum(const std::string& Section, const std::string& Key, std::int64_t& Value, bool Save);
  void RWFloat(const std::string& Section, const std::string& Key, double& Value, bool Save);
  void RWFloat(const std::string& Section, const std::string& Key, long double& Value, bool Save);
  void RWString(const std::string& Section, const std::string& Key, std::string& Value, bool Save);
  void RWEscapedString(const std::string& Section, const std::string& Key, std::string& Value, bool Save);
  void RWDateTime(const std::string& Section, const std::string& Key, TDateTime& Value, bool Save);
  // Value is an element index of Info's enumeration; the key is the type name without "T".
  void RWEnum(const std::string& Section, const TEnumInfo& Info, int& Value, bool Save);
  template <class E>
  void RWEnum(const std::string& Section, const TEnumInfo& Info, E& Value, bool Save) {
    int v = static_cast<int>(Value);
    RWEnum(Section, Info, v, Save);
    Value = static_cast<E>(v);
  }
  // Forms with separate default and value: return what was read or written.
  int RWNumDef(const std::string& Section, const std::string& Key, int Default, int Value, bool Save);
  bool RWBoolDef(const std::string& Section, const std::string& Key, bool Default, bool Value, bool Save);
  std::string RWStringDef(const std::string& Section, const std::string& Key, const std::string& Default,
                          const std::string& Value, bool Save);

  // --- Controls and forms ---
  void RWComboBox(const std::string& Section, TRWComboBoxControl& ComboBox, bool Save);
  void RWCheckBox(const std::string& Section, TRWCheckBoxControl& CheckBox, bool Save);

  // --- File ---
  // A missing file is an empty one; an unreadable one leaves the file unloaded (retried later).
  void Load(const std::string& FileName);
  bool Save();
  bool SaveAs(const std::string& FileName);
  void Clear();
  // The text a save writes (without the byte-order mark).
  std::string Text() const;

  void RWData(bool Save) override;
  void RegisterRW(const TRWOptions& RW);
  void UnregisterRW(const TRWOptions& RW);

  bool Loaded() const { return FLoaded; }
  bool Saved() const { return FSaved; }
  const std::vector<TIniSection>& Sections() const { return FSections; }
  int RegisteredCount() const { return int(FRWList.size()); }

 private:
  void EnsureLoaded();
  static void Parse(std::string_view Text, std::vector<TIniSection>& Sections);
  TStringPair* FindPair(const std::string& Section, const std::string& Key);
  void SetValue(const std::string& Section, const std::string& Key, const std::string& Value);

  // A change of our own since the text was last loaded or saved, replayed onto the file's
  // newer content when another program saved it in between.
  struct TChange {
    enum TKind : std::uint8_t { ckWrite, ckDelete, ckEmpty } Kind;
    std::string Section, Key, Value;
  };

  void SetBase(std::string Text);
  std::vector<TChange> ChangesFromBase() const;

  bool FLoaded = false;
  bool FSaved = true;
  std::vector<TIniSection> FSections;
  std::vector<TRWOptions> FRWList;
  std::vector<TChange> FChanges;
  std::string FFileText;  // our file's content as this object last read or saved it
  std::string FBaseName;  // the file FFileText belongs to (the name may have changed since)
  bool FForeign = false;  // the content was loaded from another file since then
};

// "ComboBoxLanguage" → "Language", "CheckBox1" → "CheckBox": a leading DButton, Button,
// ComboBox, Edit or Memo removed, or else trailing digits and one "_" before them.
std::string ControlBaseName(const std::string& Name);

// Backslash escapes back to bytes: \a \b \t \n \v \f \r \e \E, "\\", \xHH, \uHHHH (as UTF-8),
// \" \' \?, one to three octal digits; a backslash before anything else gives that character.
std::string UnescapeText(std::string_view Text);

// The window placement of a form, always in LocalIni, section = the form's name.
class TDIniFile;
void RWFormPos(TDIniFile& Ini, TFormPlacement& Form, bool Save);

// The main options file (settings) and the local one (window placements); created at start-up.
extern TDIniFile* MainIni;
extern TDIniFile* LocalIni;
void CreateIniFiles();
void FreeIniFiles();
