// The program-wide table of the functions that expressions may call. The parser knows no
// function by itself: operators become calls of "Plus", "Mul", "Power", ... and every
// identifier must name a registered function. Names are compared without regard to case.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "expr/uVector.h"

using TFunction0 = void (*)(TVector& Result);
using TFunction1 = void (*)(const TVector& A, TVector& Result);
using TFunction2 = void (*)(const TVector& A, const TVector& B, TVector& Result);
using TFunction3 = void (*)(const TVector& A, const TVector& B, const TVector& C, TVector& Result);
// Any number of arguments; Args.size() - 1 is the index of the last one.
using TFunctionN = void (*)(std::span<const TVector> Args, TVector& Result);
using TFunctionProc =
    std::variant<std::monostate, TFunction0, TFunction1, TFunction2, TFunction3, TFunctionN>;

struct TFunction {
  std::string Name;  // as registered
  std::string Group;
  int ArgCount = 0;  // 0..3 fixed, -1 any number
  TFunctionProc Proc;
  std::string Description;
};

// Slots of the table; a name lives in slot NameHash(name) mod FunctionSlots.
constexpr int FunctionSlots = 10240;

// H := H * 31 + code over the upper-cased name, in 32-bit unsigned arithmetic.
std::uint32_t NameHash(std::string_view Name);

// Registers a function. A name whose slot is taken replaces the function that was there.
void AddFunction(const std::string& Group, const std::string& Name, TFunctionProc Proc, int ArgCount,
                 const std::string& Description);
void AddFunction0(const std::string& Group, const std::string& Name, TFunction0 Proc,
                  const std::string& Description);
void AddFunction1(const std::string& Group, const std::string& Name, TFunction1 Proc,
                  const std::string& Description);
void AddFunction2(const std::string& Group, const std::string& Name, TFunction2 Proc,
                  const std::string& Description);
void AddFunction3(const std::string& Group, const std::string& Name, TFunction3 Proc,
                  const std::string& Description);
void AddFunctionN(const std::string& Group, const std::string& Name, TFunctionN Proc,
                  const std::string& Description);

// The function of that name accepting ArgCount arguments (-1: any count), or null.
const TFunction* FindFunction(std::string_view Name, int ArgCount);
bool FunctionExists(std::string_view Name, int ArgCount);
bool FunctionExists(std::string_view Name);

// Calls the function of that name for Args.size() arguments; none gives the empty vector.
// Throws std::runtime_error "Invalid number of function arguments." for an entry whose
// registered count has no calling form.
void CallFunction(std::string_view Name, std::span<const TVector> Args, TVector& Result);
// Calls an entry found before; Result must be empty on entry.
void CallFunction(const TFunction& Function, std::span<const TVector> Args, TVector& Result);

// Every registered function, in slot order.
std::vector<const TFunction*> RegisteredFunctions();
// Number of registrations made, replacements included.
int RegistrationCount();

// Settings read by the functions.
// 0 radians, 1 grads, 2 turns, 3 degrees.
extern int AngleUnit;
// The value of "x".
extern TVector VariableX;
