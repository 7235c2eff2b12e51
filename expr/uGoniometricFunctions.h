// Built-in functions of the evaluator: trigonometric and hyperbolic functions in AngleUnit.
#pragma once

// Adds this unit's functions to the namespace; called once when the table is built.
void RegisterGoniometricFunctions();
