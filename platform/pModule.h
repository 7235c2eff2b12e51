// The program's own modules: shared objects beside the binary, opened when their work is first
// needed so that a start does not load their libraries.
#pragma once

#include <string>
#include <vector>

// The running program's folder, with its trailing slash; empty when it cannot be read.
std::string ProgramDir();

// Where a module is looked for: beside the program (the install tree, the build tree), then in
// BuildDir, where the build put it, for programs of the build tree that lie elsewhere (the tests).
std::vector<std::string> ModuleFiles(const std::string& FileName, const std::string& BuildDir);

// Opens the first of Files that loads and holds Entry, and returns Entry's address; nullptr
// when none does, with the reason at each file in Error. An opened module is never closed: what
// it registers or creates runs its code until the program ends.
void* OpenModule(const std::vector<std::string>& Files, const char* Entry, std::string& Error);
