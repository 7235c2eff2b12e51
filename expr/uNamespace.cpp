/*
 * Keeps the evaluator's functions in one hash table and calls them by name. The first use of the
 * table, through GetTable, creates it and runs the Register functions, which come back in through
 * AddFunction and its fixed-count forms. A lookup hashes the name, goes to its single slot and
 * checks hash, name and argument count there. CallFunction then picks the calling form from the
 * registered count. AngleUnit and VariableX are shared settings that live here but are not used by
 * the table itself.
 */
#include "expr/uNamespace.h"

#include <memory>
#include <stdexcept>

#include "expr/uEloFunctions.h"
#include "expr/uGoniometricFunctions.h"
#include "expr/uLogicFunctions.h"
#include "expr/uMathFunctions.h"
#include "expr/uPhysicsFunctions.h"
#include "expr/uStatisticsFunctions.h"

int AngleUnit = 0;
TVector VariableX;

namespace {

// Changes only a to z, whatever the locale; bytes of multi-byte characters pass unchanged, so
// hashing and comparing fold names in the same way.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

struct TSlot {
  bool Used = false;
  std::uint32_t Key = 0;
  TFunction Function;
};

// One function per slot: a later name that hashes into a taken slot replaces the earlier one.
struct THashTable {
  // Sized once and not grown afterwards, so pointers to a slot's Function stay valid while other
  // functions are added.
  std::vector<TSlot> Slots = std::vector<TSlot>(FunctionSlots);
  int Count = 0;
};

THashTable* Table = nullptr;

THashTable& GetTable() {
  static std::unique_ptr<THashTable> owner;
  if (!Table) {
    owner = std::make_unique<THashTable>();
    // Must be set before the registrations below: each AddFunction calls GetTable again, and a
    // null Table there would start building a new one without end.
    Table = owner.get();
    // The built-ins go in before anything can be looked up.
    RegisterMathFunctions();
    // The order matters: if names from two units share a slot, the unit registered later keeps it.
    RegisterLogicFunctions();
    RegisterGoniometricFunctions();
    RegisterStatisticsFunctions();
    RegisterPhysicsFunctions();
    RegisterEloFunctions();
  }
  return *Table;
}

}  // namespace

std::uint32_t NameHash(std::string_view Name) {
  std::uint32_t h = 0;
  // "pi" and "PI" both give 80 * 31 + 73 = 2553. The cast keeps bytes above 127 from being added
  // as negative numbers where char is signed.
  for (char c : Name) h = h * 31u + static_cast<unsigned char>(UpperAscii(c));
  return h;
}

void AddFunction(const std::string& Group, const std::string& Name, TFunctionProc Proc, int ArgCount,
                 const std::string& Description) {
  THashTable& table = GetTable();
  const std::uint32_t key = NameHash(Name);
  TSlot& slot = table.Slots[key % FunctionSlots];
  slot.Used = true;
  slot.Key = key;
  slot.Function = TFunction{Name, Group, ArgCount, Proc, Description};
  ++table.Count;
}

// The forms with a fixed signature keep ArgCount in step with the type held in Proc. CallFunction
// relies on that pair and throws when they disagree.
void AddFunction0(const std::string& Group, const std::string& Name, TFunction0 Proc,
                  const std::string& Description) {
  AddFunction(Group, Name, Proc, 0, Description);
}
void AddFunction1(const std::string& Group, const std::string& Name, TFunction1 Proc,
                  const std::string& Description) {
  AddFunction(Group, Name, Proc, 1, Description);
}
void AddFunction2(const std::string& Group, const std::string& Name, TFunction2 Proc,
                  const std::string& Description) {
  AddFunction(Group, Name, Proc, 2, Description);
}
void AddFunction3(const std::string& Group, const std::string& Name, TFunction3 Proc,
                  const std::string& Description) {
  AddFunction(Group, Name, Proc, 3, Description);
}
void AddFunctionN(const std::string& Group, const std::string& Name, TFunctionN Proc,
                  const std::string& Description) {
  AddFunction(Group, Name, Proc, -1, Description);
}

const TFunction* FindFunction(std::string_view Name, int ArgCount) {
  const THashTable& table = GetTable();
  const std::uint32_t key = NameHash(Name);
  const TSlot& slot = table.Slots[key % FunctionSlots];
  // The name is compared too: another name of the same hash must not call this function.
  if (!slot.Used || slot.Key != key || !EqualsNoCase(slot.Function.Name, Name)) return nullptr;
  const int count = slot.Function.ArgCount;
  // -1 on either side matches: a caller passing -1 does not care about the count, and an entry
  // with -1 takes any. An entry of count 2 refuses a request for 1.
  if (ArgCount != -1 && count != -1 && ArgCount != count) return nullptr;
  return &slot.Function;
}

bool FunctionExists(std::string_view Name, int ArgCount) { return FindFunction(Name, ArgCount) != nullptr; }

bool FunctionExists(std::string_view Name) { return FindFunction(Name, -1) != nullptr; }

void CallFunction(const TFunction& Function, std::span<const TVector> Args, TVector& Result) {
  static const TVector none;
  // An argument beyond the end of Args is read as the empty vector, so a direct call with too few
  // arguments stays within bounds.
  const auto arg = [&](std::size_t i) -> const TVector& { return i < Args.size() ? Args[i] : none; };
  const TFunctionProc& p = Function.Proc;
  switch (Function.ArgCount) {
    case 0:
      if (auto f = std::get_if<TFunction0>(&p)) return (*f)(Result);
      break;
    case 1:
      if (auto f = std::get_if<TFunction1>(&p)) return (*f)(arg(0), Result);
      break;
    case 2:
      if (auto f = std::get_if<TFunction2>(&p)) return (*f)(arg(0), arg(1), Result);
      break;
    case 3:
      if (auto f = std::get_if<TFunction3>(&p)) return (*f)(arg(0), arg(1), arg(2), Result);
      break;
    case -1:
      if (auto f = std::get_if<TFunctionN>(&p)) return (*f)(Args, Result);
      break;
    default:
      break;
  }
  throw std::runtime_error("Invalid number of function arguments.");
}

void CallFunction(std::string_view Name, std::span<const TVector> Args, TVector& Result) {
  // Cleared before the lookup, so an unknown name or wrong count leaves an empty result. Args must
  // therefore not refer to Result itself.
  Result.clear();
  const TFunction* f = FindFunction(Name, static_cast<int>(Args.size()));
  if (f) CallFunction(*f, Args, Result);
}

std::vector<const TFunction*> RegisteredFunctions() {
  std::vector<const TFunction*> list;
  for (const TSlot& slot : GetTable().Slots)
    if (slot.Used) list.push_back(&slot.Function);
  return list;
}

// Exceeds the size of RegisteredFunctions by the number of entries that were replaced, which
// reveals names sharing a slot.
int RegistrationCount() { return GetTable().Count; }
