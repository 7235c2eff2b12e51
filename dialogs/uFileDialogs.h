// The open and save dialogs of the framework: they start in the folder of the proposed name
// (or the nearest existing folder above it) and give back names relative to the program
// folder where possible.
#pragma once

#include <functional>
#include <string>

enum TFileDialogKind : unsigned char { fdOpen, fdSave, fdFolder };

struct TFileDialog {
  TFileDialogKind Kind = fdOpen;
  std::string Title;
  // "Description (*.a;*.b)|*.a;*.b|…", as MakeFilter and friends build it.
  std::string Filter;
};

// What the dialog is shown with, and what it answers.
struct TFileDialogRequest {
  TFileDialogKind Kind;
  std::string Title;
  std::string QtFilter;       // "Description (*.a *.b);;…"
  std::string InitialFolder;  // existing, ends with "/"
  std::string ProposedName;   // the file part of the name
};
using TFileDialogRunner = std::function<bool(const TFileDialogRequest& Request, std::string& Chosen)>;

// Shows Dialog proposing FileName; after OK, FileName becomes the chosen name, shortened for
// storage (ShortDir). False when cancelled.
bool ExecuteDialog(const TFileDialog& Dialog, std::string& FileName);

// Asks for an existing folder, starting at Folder (or the nearest existing folder above it);
// after OK, Folder becomes the chosen one, ending with "/" and shortened for storage. False when
// cancelled. The runner sees it as an fdFolder request without filter.
bool SelectFolder(const std::string& Title, std::string& Folder);

// Our "description|pattern|…" filter as Qt's "description (patterns);;…".
std::string QtFileFilter(const std::string& Filter);

// Tests replace the Qt dialog; an empty runner restores it.
void SetFileDialogRunner(TFileDialogRunner Runner);
