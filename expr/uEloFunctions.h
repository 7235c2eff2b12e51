// Built-in functions of the evaluator: chess ratings by the Elo table.
#pragma once

// Adds this unit's functions to the namespace; called once when the table is built.
void RegisterEloFunctions();

// Rating difference that a result p (0..1) stands for.
long double EloDiff(long double p);
// The result among 0, 0.01 .. 1 whose EloDiff is closest to Diff; the smallest on ties.
long double ArcEloDiff(long double Diff);
