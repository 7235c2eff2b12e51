// Built-in functions of the evaluator: true, false and the bitwise folds.
#pragma once

// Adds this unit's functions to the namespace; called once when the table is built.
void RegisterLogicFunctions();
