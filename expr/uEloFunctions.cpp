/*
 * Converts chess results to rating differences and back through one fixed table. EloDiff looks a
 * result up directly, and ArcEloDiff inverts it by trying every whole percentage. The handlers
 * reduce their arguments with First and return without assigning r when there is too little to
 * compute. EloRoutine is registered under three names, and only the parity of its argument count
 * picks its mode.
 */
#include "expr/uEloFunctions.h"

#include <cmath>
#include <limits>

#include "expr/uNamespace.h"

namespace {

using TArgs = std::span<const TVector>;

// Rating difference for a score of 50 %, 51 % ... 100 %.
constexpr int D[51] = {765, 677, 589, 538, 501, 470, 444, 422, 401, 383, 368, 351, 336,
                       322, 309, 296, 284, 273, 262, 251, 240, 230, 220, 211, 202, 193,
                       184, 175, 166, 158, 149, 141, 133, 125, 117, 110, 102, 95,  87,
                       80,  72,  65,  57,  50,  43,  36,  29,  21,  14,  7,   0};

void EloProc(TArgs args, TVector& r) {
  if (args.empty()) return;
  if (args.size() == 1) {
    r.assign(1, EloDiff(First(args[0])));
    return;
  }
  long double s = 0;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) s += First(args[i]);
  r.assign(1, (s + EloDiff(First(args.back()))) / static_cast<long double>(args.size() - 1));
}

void ArcElo(TArgs args, TVector& r) {
  long double s = 0;
  for (const TVector& a : args) s += First(a);
  r.assign(1, ArcEloDiff(s));
}

// Odd count: performance (own rating; then opponent rating and result pairs).
// Even count: rating change (coefficient; own rating; then the pairs).
void EloRoutine(TArgs args, TVector& r) {
  if (args.size() < 3) return;
  const bool performance = args.size() % 2 == 1;
  const std::size_t first = performance ? 1 : 2;
  const long double own = First(args[1]);
  long double opponents = 0, score = 0;
  int n = 0;
  for (std::size_t i = first; i + 1 < args.size(); i += 2) {
    long double opponent = First(args[i]);
    // Skipping has to come before the floor below, which would turn a rating of 0 into own - 300
    // and count it as a game.
    if (opponent <= 0) continue;  // an empty entry
    if (!performance && opponent < own - 300) opponent = own - 300;
    opponents += opponent;
    score += First(args[i + 1]);
    ++n;
  }
  if (n == 0) return;
  const long double average = RoundEven(opponents / n);
  if (performance) {
    // Opponents 1600 and 1500 with results 1 and 0.5 average 1550 at a score of 0.75, which gives
    // 1550 + 193 = 1743.
    r.assign(1, average + EloDiff(score / n));
  } else {
    const long double expected = RoundEven(ArcEloDiff(own - average) * 100 * n) / 100;
    r.assign(1, RoundEven(First(args[0])) * (score - expected));
  }
}

}  // namespace

long double EloDiff(long double p) {
  // NaN fails the comparisons below and would end up cast to a table index.
  if (std::isnan(p)) return p;
  if (p <= 0) return -D[0];
  if (p >= 1) return D[0];
  // The index is the distance in percent from the nearer end: 0.25 gives -D[25] = -193, and 0.75
  // gives 193.
  if (p < 0.5L) return -D[static_cast<int>(RoundEven(100 * p))];
  return D[100 - static_cast<int>(RoundEven(100 * p))];
}

long double ArcEloDiff(long double Diff) {
  if (std::isnan(Diff)) return Diff;
  // Unclamped, an infinite Diff would make every distance infinite and leave best at 0 even for
  // plus infinity.
  Diff = std::fmax(-1e6L, std::fmin(1e6L, Diff));  // infinities pick the ends of the table
  long double best = 0, bestDistance = std::numeric_limits<long double>::infinity();
  for (int k = 0; k <= 100; ++k) {
    const long double p = k / 100.0L;
    const long double distance = std::fabs(EloDiff(p) - Diff);
    // The strict comparison settles ties: 721 is 44 away from both 677 and 765 and gives 0.99.
    if (distance < bestDistance) {
      best = p;
      bestDistance = distance;
    }
  }
  return best;
}

void RegisterEloFunctions() {
  const std::string g = "Chess";
  AddFunctionN(g, "Elo", EloProc, "Probably Elo difference for result <0..1>.");
  AddFunctionN(g, "ArcElo", ArcElo, "Probably result <0..1> for Elo difference.");
  AddFunctionN(g, "EloC", EloRoutine,
               "([Coef.]; Your elo; 1st opponent elo; 1st opponent result; 2nd opponent elo; 2nd "
               "opponent result...)");
  AddFunctionN(g, "EloDif", EloRoutine,
               "Return elo difference (Coef.; Your elo; 1st opponent elo; 1st opponent result; 2nd "
               "opponent elo; 2nd opponent result...)");
  AddFunctionN(g, "EloPerfo", EloRoutine,
               "Return Elo performance (Your elo; 1st opponent elo; 1st opponent result; 2nd "
               "opponent elo; 2nd opponent result...)");
}
