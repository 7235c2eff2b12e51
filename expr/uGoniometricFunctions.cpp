/*
 * Evaluates trigonometric and hyperbolic functions on the first value of an argument and returns a
 * single value. The standard functions work in radians, so a template around each one applies
 * AngleFactor. Which template a registration line names decides whether the argument or the result
 * is converted. AngleUnit is read on every call, so changing it affects the next evaluation
 * without registering again.
 */
#include "expr/uGoniometricFunctions.h"

#include <cmath>
#include <numbers>

#include "expr/uNamespace.h"

namespace {

// Being a std::string is what lets the help texts be joined with +. It is built during static
// initialization, so registration must not run from another unit's static initializer.
const std::string Wiki = "https://en.wikipedia.org/wiki/";
constexpr long double Pi = 3.1415926535897932385L;

// Radians per AngleUnit: radians, grads, turns, degrees.
long double AngleFactor() {
  switch (AngleUnit) {
    case 1: return Pi / 200;
    case 2: return 2 * Pi;
    case 3: return Pi / 180;
    default: return 1;
  }
}

// Converts before the call: with AngleUnit 3, an argument of 90 becomes Pi / 2 and Sin gives 1.
template <long double (*F)(long double)>
void OfAngle(const TVector& a, TVector& r) {
  r.assign(1, F(First(a) * AngleFactor()));
}

// Converts after the call, hence the division: ArcSin of 1 is Pi / 2, which gives 90 with
// AngleUnit 3 and 100 with AngleUnit 1. An argument outside -1..1 gives NaN for ArcSin and ArcCos.
template <long double (*F)(long double)>
void ToAngle(const TVector& a, TVector& r) {
  r.assign(1, F(First(a)) / AngleFactor());
}

// These wrappers give the templates one function with the exact signature they ask for, where
// std::sin and its like are sets of overloads.
long double Sin(long double x) { return std::sin(x); }
long double Cos(long double x) { return std::cos(x); }
long double Tan(long double x) { return std::tan(x); }
long double ArcSin(long double x) { return std::asin(x); }
long double ArcCos(long double x) { return std::acos(x); }
long double Sinh(long double x) { return std::sinh(x); }
long double Cosh(long double x) { return std::cosh(x); }
long double Tanh(long double x) { return std::tanh(x); }
long double ArcSinh(long double x) { return std::asinh(x); }
long double ArcCosh(long double x) { return std::acosh(x); }
long double ArcTanh(long double x) { return std::atanh(x); }

void PiConst(TVector& r) { r.assign(1, Pi); }

}  // namespace

void RegisterGoniometricFunctions() {
  const std::string g = "Goniometic";
  AddFunction0(g, "PI", PiConst, "Ludolph's number. " + Wiki + "Pi");
  AddFunction1(g, "Sin", OfAngle<Sin>, "Sine. " + Wiki + "Sine");
  AddFunction1(g, "Cos", OfAngle<Cos>, "Cosine. " + Wiki + "Trigonometric_functions#Cosine");
  AddFunction1(g, "Tan", OfAngle<Tan>, "Tangent. " + Wiki + "Trigonometric_functions#Tangent");
  AddFunction1(g, "ArcSin", ToAngle<ArcSin>, "Inverse sine. " + Wiki + "Inverse_trigonometric_functions");
  AddFunction1(g, "ArcCos", ToAngle<ArcCos>, "Inverse cosine. " + Wiki + "Inverse_trigonometric_functions");
  AddFunction1(g, "Sinh", OfAngle<Sinh>, "Hyperbolic sine. " + Wiki + "Hyperbolic_functions");
  AddFunction1(g, "Cosh", OfAngle<Cosh>, "Hyperbolic cosine. " + Wiki + "Hyperbolic_functions");
  AddFunction1(g, "Tanh", OfAngle<Tanh>, "Hyperbolic tangent. " + Wiki + "Hyperbolic_functions");
  AddFunction1(g, "ArcSinh", OfAngle<ArcSinh>, "Inverse hyperbolic sine. " + Wiki + "Inverse_hyperbolic_functions");
  AddFunction1(g, "ArcCosh", OfAngle<ArcCosh>, "Inverse hyperbolic cosine. " + Wiki + "Inverse_hyperbolic_functions");
  AddFunction1(g, "ArcTanh", OfAngle<ArcTanh>, "Inverse hyperbolic tangent. " + Wiki + "Inverse_hyperbolic_functions");
}
