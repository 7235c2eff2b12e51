/*
 * Turns a dialog description and a proposed name into one request, has it answered by the
 * installed runner or, without one, by Qt's own file dialogs, and hands the chosen name back in
 * shortened form. Both entry functions work out the start folder before asking, so a runner gets
 * the same request as the Qt dialog would. The runner is one variable shared by both, and the
 * caller's string stays as it was on cancel.
 */
#include "dialogs/uFileDialogs.h"

#include <QFileDialog>
#include <QString>

#include "common/uTranslate.h"
#include "storage/uFiles.h"

namespace {

bool RunQtDialog(const TFileDialogRequest& Request, std::string& Chosen) {
  const QString title = QString::fromStdString(Translate(Request.Title));
  const QString start = QString::fromStdString(Request.InitialFolder + Request.ProposedName);
  const QString filter = QString::fromStdString(Request.QtFilter);
  QString name;
  switch (Request.Kind) {
    case fdOpen: name = QFileDialog::getOpenFileName(nullptr, title, start, filter); break;
    case fdSave: name = QFileDialog::getSaveFileName(nullptr, title, start, filter); break;
    case fdFolder: name = QFileDialog::getExistingDirectory(nullptr, title, start); break;
  }
  // Qt reports a cancelled dialog as an empty name; Chosen then keeps its content.
  if (name.isEmpty()) return false;
  Chosen = name.toStdString();
  return true;
}

TFileDialogRunner Runner;

}  // namespace

void SetFileDialogRunner(TFileDialogRunner NewRunner) { Runner = std::move(NewRunner); }

// "Text (*.txt)|*.txt;*.log" becomes "Text (*.txt *.log)". A last description without a bar after
// it is dropped, and an empty filter gives an empty result.
std::string QtFileFilter(const std::string& Filter) {
  // Pairs of description and patterns; Qt wants the patterns blank-separated in brackets.
  std::string result;
  std::size_t pos = 0;
  while (pos < Filter.size()) {
    std::size_t bar = Filter.find('|', pos);
    if (bar == std::string::npos) break;
    std::string description = Filter.substr(pos, bar - pos);
    std::size_t end = Filter.find('|', bar + 1);
    if (end == std::string::npos) end = Filter.size();
    std::string patterns = Filter.substr(bar + 1, end - bar - 1);
    // After the last pair this is one past the end of Filter, which ends the loop.
    pos = end + 1;
    for (char& c : patterns)
      if (c == ';') c = ' ';
    // The description already names its patterns in brackets; Qt reads the last bracket.
    const std::size_t open = description.rfind(" (");
    if (open != std::string::npos && description.back() == ')') description.erase(open);
    if (!result.empty()) result += ";;";
    result += description + " (" + patterns + ")";
  }
  return result;
}

// The folder of Path if it exists, else the nearest existing one above it, else the program's.
static std::string StartFolder(const std::string& Path) {
  std::string folder = LongFileName(ExpandDir(Path));
  CorrectDir(folder);
  // The body is empty because ParentDir itself moves folder one level up; its false result ends
  // the climb.
  while (!DirectoryExists(folder) && ParentDir(folder)) {
  }
  if (!DirectoryExists(folder)) folder = ExeDir;
  return folder;
}

bool SelectFolder(const std::string& Title, std::string& Folder) {
  const TFileDialogRequest request{fdFolder, Title, {}, StartFolder(Folder), {}};
  std::string chosen;
  const bool ok = Runner ? Runner(request, chosen) : RunQtDialog(request, chosen);
  if (!ok) return false;
  CorrectDir(chosen);
  Folder = ShortDir(chosen);
  return true;
}

bool ExecuteDialog(const TFileDialog& Dialog, std::string& FileName) {
  const TFileDialogRequest request{Dialog.Kind, Dialog.Title, QtFileFilter(Dialog.Filter),
                                   StartFolder(ExtractFilePath(FileName)), ExtractFileName(FileName)};
  std::string chosen;
  const bool ok = Runner ? Runner(request, chosen) : RunQtDialog(request, chosen);
  if (ok) FileName = ShortDir(chosen);
  return ok;
}
