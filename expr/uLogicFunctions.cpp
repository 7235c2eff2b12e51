/*
 * Provides the constants false and true and folds two-operand vector operations over argument
 * lists of any length. Each operator is a template argument of Fold, so a new one needs only a
 * registration line.
 */
#include "expr/uLogicFunctions.h"

#include "expr/uNamespace.h"

namespace {

const std::string Wiki = "https://en.wikipedia.org/wiki/";

void False(TVector& r) { r.assign(1, 0); }
void True(TVector& r) { r.assign(1, 1); }

// The first argument combined with each further one in turn; no arguments give no value.
template <TVector (*Op)(const TVector&, const TVector&)>
void Fold(std::span<const TVector> args, TVector& r) {
  // r is overwritten before the later arguments are read, so it must not be one of them.
  if (args.empty()) return;
  r = args[0];
  // The order matters for some operators: shl(1;2;3) is (1 shl 2) shl 3 = 32. A single argument
  // comes back unchanged, even for nor and xnor.
  for (std::size_t i = 1; i < args.size(); ++i) r = Op(r, args[i]);
}

}  // namespace

void RegisterLogicFunctions() {
  const std::string g = "Logic";
  AddFunction0(g, "false", False, "Logical false, 0. " + Wiki + "False_(logic)");
  AddFunction0(g, "true", True, "Logical true, 1. " + Wiki + "Truth_value");
  AddFunctionN(g, "shl", Fold<VShl>, "(Value;Places...) Shift left. " + Wiki + "Logical_shift");
  AddFunctionN(g, "shr", Fold<VShr>, "(Value;Places...) Logical shift right. " + Wiki + "Logical_shift");
  AddFunctionN(g, "and", Fold<VAnd>, "Bitwise and. " + Wiki + "Bitwise_operation#AND");
  AddFunctionN(g, "or", Fold<VOr>, "Bitwise or. " + Wiki + "Bitwise_operation#OR");
  AddFunctionN(g, "nor", Fold<VNor>, "Bitwise not or. " + Wiki + "Logical_NOR");
  AddFunctionN(g, "xor", Fold<VXor>, "Bitwise exclusive or. " + Wiki + "Bitwise_operation#XOR");
  AddFunctionN(g, "xnor", Fold<VXnor>, "Bitwise not exclusive or. " + Wiki + "XNOR_gate");
}
