// A file whose content is read and written by registered routines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A module's reader/writer: one routine that reads (Save false) or writes (Save true) all of
// the module's values, so the list of keys exists once. Method identifies the routine, Object
// the instance it is bound to (nullptr for a plain function).
struct TRWOptions {
  const void* Method = nullptr;
  const void* Object = nullptr;
  std::function<void(bool Save)> Call;
  explicit operator bool() const { return Method != nullptr && Call != nullptr; }
};

// RWMethod<&TfMain::RWOptions>(this)
template <auto Method, class T>
TRWOptions RWMethod(T* Object) {
  static const char identity = 0;
  return {&identity, Object, [Object](bool Save) { (Object->*Method)(Save); }};
}

// RWFunction<&RWCommon>()
template <void (*Function)(bool)>
TRWOptions RWFunction() {
  static const char identity = 0;
  return {&identity, nullptr, [](bool Save) { Function(Save); }};
}

class TRWFile {
 public:
  virtual ~TRWFile() = default;
  virtual void RWData(bool Save) = 0;

  const std::string& FileName() const { return FFileName; }
  // A different name is stored and read at once (RWData(false)).
  virtual void SetFileName(const std::string& FileName) {
    if (FileName == FFileName) return;
    FFileName = FileName;
    RWData(false);
  }

 protected:
  std::string FFileName;
};
