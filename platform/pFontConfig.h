// The system's font configuration (fontconfig), read on a worker while the toolkit starts.
// Parsing its files is the largest single step before the first picture, and the toolkit's own
// start spends most of its time waiting on the display server, so the two overlap.
#pragma once

// Starts reading the configuration; call before creating the application. Without it the
// toolkit reads the configuration where it first needs fonts.
void StartFontConfigLoad();
// Waits until the configuration is read. Call before anything measures or draws text: a
// reader of the configuration arriving while the worker still reads would read it a second
// time. Does nothing when no load was started or it was waited for already.
void FinishFontConfigLoad();
