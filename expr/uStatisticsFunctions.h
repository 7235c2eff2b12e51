// Built-in functions of the evaluator: statistics over any number of vector arguments.
#pragma once

// Adds this unit's functions to the namespace; called once when the table is built.
void RegisterStatisticsFunctions();
