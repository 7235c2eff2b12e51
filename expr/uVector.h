// Values of the expression evaluator: a single number is a vector of one element, the empty
// vector stands for no value. Extended precision is part of the contract.
#pragma once

#include <cstdint>
#include <vector>

using TVector = std::vector<long double>;

// v[0], or 0 for the empty vector.
long double First(const TVector& v);
// All elements added; 0 for the empty vector.
long double Sum(const TVector& v);

// Nearest integer, halves to the even neighbour.
long double RoundEven(long double x);
// RoundEven saturated into the 64-bit range (NaN gives 0).
std::int64_t RoundToInt64(long double x);
// RoundEven saturated into the 32-bit range (NaN gives 0).
std::int32_t RoundToInt32(long double x);

// Element-wise negation.
TVector VNeg(const TVector& a);
// The longer length; missing elements count as 0.
TVector VAdd(const TVector& a, const TVector& b);
TVector VSub(const TVector& a, const TVector& b);
// Every element of a times Sum(b).
TVector VMul(const TVector& a, const TVector& b);
// Every element of a divided by Sum(b); a zero sum gives +inf, -inf or 0 by the element's sign.
TVector VDiv(const TVector& a, const TVector& b);
// x - Floor(x / s) * s with s = Sum(b), so the result takes the sign of s; s = 0 as VDiv.
TVector VMod(const TVector& a, const TVector& b);
TVector VSqr(const TVector& a);
TVector VSqrt(const TVector& a);

// Bit operations: every element of a and First(b), both rounded to 64-bit integers.
TVector VShl(const TVector& a, const TVector& b);
TVector VShr(const TVector& a, const TVector& b);
TVector VAnd(const TVector& a, const TVector& b);
TVector VOr(const TVector& a, const TVector& b);
TVector VXor(const TVector& a, const TVector& b);
TVector VNor(const TVector& a, const TVector& b);
TVector VXnor(const TVector& a, const TVector& b);
