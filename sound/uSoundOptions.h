// Keeps the sound settings in an options file (the "Sounds" section of the main one).
#pragma once

class TDIniFile;

// Stores the sound settings in Ini from now on; nullptr detaches (the settings then keep their
// registration defaults). Call before the first sound plays; detach before Ini is freed.
void UseSoundOptionsFile(TDIniFile* Ini);
