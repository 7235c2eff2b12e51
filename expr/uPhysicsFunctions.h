// Built-in functions of the evaluator: physical constants.
#pragma once

// Adds this unit's functions to the namespace; called once when the table is built.
void RegisterPhysicsFunctions();
