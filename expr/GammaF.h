// The gamma function: the Cephes routine with its coefficient tables, in extended precision.
#pragma once

// Poles (0 and the negative integers) give +infinity.
long double Gamma(long double x);
