// Puts the dictionary behind the form base: every form is translated at the end of its
// creation, our own forms, labels and buttons through their captions.
#pragma once

void InstallFormTranslation();
