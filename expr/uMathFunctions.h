// Built-in functions of the evaluator: the variable x, IfElse and arithmetic.
#pragma once

// Adds this unit's functions to the namespace; called once when the table is built.
void RegisterMathFunctions();
