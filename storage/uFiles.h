// The program's folders and file names, path helpers, file operations that log and ask
// Retry/Ignore, whole-file reading and writing, and file-dialog filters.
// Every folder name ends with "/".
#pragma once

#include <ctime>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/uTypes.h"

// --- Folders and file names, set by InitPaths ------------------------------------------

extern std::string ExeFileName;     // first token of the command line, quotes removed
extern std::string ExeParameters;   // the rest of the command line
extern std::string ModuleFileName;  // the running program file (/proc/self/exe)
extern std::string ExeDir;          // its folder; the base of relative names
extern std::string GraphDir;        // ExeDir + "Graphics/"
extern std::string DataDir;         // ExeDir + "Data/"
extern std::string TempDir;         // $TMPDIR or "/tmp/"
extern std::string AppTempDir;      // private (0700) folder for temporary copies
// Private (0700) folder of the single-instance lock and socket: AppTempDir in the runtime
// folder, else LocalAppDataDir + "Instance-" + host name + "/".
extern std::string InstanceDir;
extern std::string AppDataRootDir;  // $XDG_CONFIG_HOME or ~/.config/
extern std::string AppDataDir;      // AppDataRootDir + company + internal name + "/"
extern std::string LocalAppDataDir; // $XDG_STATE_HOME or ~/.local/state/ + company + internal name + "/"
extern std::string MainIniFileName;
extern std::string MainLogFileName;
extern std::string LocalIniFileName;
extern bool AppDataDirExisted;
extern std::vector<TStringPair> EnvironmentPairs;

// What InitPaths resolves the names from; tests pass their own.
struct TPathsSource {
  std::string CommandLine;     // one line; arguments with blanks in double quotes
  std::string ModuleFileName;  // empty: ExeDir falls back to CurrentDir
  std::string CurrentDir;
  std::vector<TStringPair> Environment;
  // The program's folder may be written by us: an options file there selects portable mode
  // only then, so an installed, read-only program keeps everything in the XDG folders.
  bool ExeDirWritable = false;
};
// The running process's command line (/proc/self/cmdline), program file, folder, environment,
// and whether that folder is writable (access W_OK on the folder ExeDir will be).
TPathsSource SystemPathsSource();
// Resolves everything once; later calls do nothing while ExeFileName is set.
void InitPaths();
// Resolves everything from Source, replacing what an earlier call resolved.
void InitPathsFrom(const TPathsSource& Source);
// What went wrong while the folders were resolved (a temporary folder someone else holds, a
// folder that cannot be made), reported now that the log and the dialogs exist; once.
void ReportPathProblems();

// The version information's internal name, else the program file's name without extension,
// else "Unknown".
std::string InternalName();
// Arguments joined by blanks, each holding a blank or a double quote written in double quotes,
// with its own double quotes doubled.
std::string JoinCommandLine(const std::vector<std::string>& Args);
// The first token (a quoted one may hold blanks and doubled quotes; quotes removed) and the
// rest: after an unquoted token the rest starts behind its ending blank, after a quoted one
// right behind the closing quote.
void SplitCommandLine(const std::string& CommandLine, std::string& FileName, std::string& Parameters);

// --- Paths -----------------------------------------------------------------------------

// Appends "/" unless Dir is empty or ends with one.
void CorrectDir(std::string& Dir);
// The full path of a name relative to ExeDir, after ExpandVariables; "." and ".." resolved.
std::string ExpandDir(const std::string& Name);
// The reverse for storage: ExeDir removed, a leading folder of an environment variable
// written "%NAME%".
std::string ShortDir(const std::string& Name);
// "%NAME%" becomes the variable's value; unknown names stay; an unmatched "%" ends the scan.
std::string ExpandVariables(const std::string& Text);
std::string DelFileExt(const std::string& FileName);
std::string ExtractFileName(const std::string& FileName);  // after the last "/"
std::string ExtractFilePath(const std::string& FileName);  // up to and including the last "/"
std::string ExtractFileExt(const std::string& FileName);   // from the last "." of the name part
// Dir cut back to its parent folder (ending with "/"); false and no change if there is none.
bool ParentDir(std::string& Dir);
// The normalised absolute path of an existing file or folder; other names unchanged.
std::string LongFileName(const std::string& Name);
bool SameFileName(const std::string& A, const std::string& B);
bool FileExists(const std::string& Name);
// The whole of a small file read with plain system calls, also a /proc text (whose size the
// system gives as 0); false when it cannot be opened or read, with Text holding what was read.
bool ReadSmallFile(const std::string& Name, std::string& Text);
// Text cut at each Separator; a piece after the last separator counts only when not empty (a
// file's last line may lack its end).
std::vector<std::string> SplitPieces(std::string_view Text, char Separator);
bool DirectoryExists(const std::string& Name);
bool FileExistsEx(const std::string& Name);       // FileExists(ExpandDir(Name))
bool DirectoryExistsEx(const std::string& Name);  // DirectoryExists(ExpandDir(Name))

// --- File operations -------------------------------------------------------------------

bool CopyFileWithRetry(const std::string& Source, const std::string& Dest, bool FailIfExists);
bool MoveFileWithRetry(const std::string& Source, const std::string& Dest);
bool DeleteFileLogged(const std::string& FileName);
bool NewDir(const std::string& Dir);
bool ForceDirs(const std::string& Dir);

// Attribute bits of CopyDir's mask: hidden files are those whose name starts with ".".
constexpr std::uint32_t faReadOnly = 0x01, faHidden = 0x02, faSysFile = 0x04, faVolumeID = 0x08,
                        faDirectory = 0x10, faArchive = 0x20, faAnyFile = 0x3F;
bool CopyDir(const std::string& Source, const std::string& Dest, std::uint32_t Attributes);

// Local date-time values. A file system without a creation time gives the last-write time;
// setting the creation time is not possible here and is ignored.
bool GetFileDateTime(const std::string& FileName, TDateTime& Creation, TDateTime& LastAccess,
                     TDateTime& LastWrite);
bool SetFileDateTime(const std::string& FileName, TDateTime Creation, TDateTime LastAccess,
                     TDateTime LastWrite);
bool GetFileModified(const std::string& FileName, TDateTime& LastWrite);
TDateTime FileTimeToDateTime(const timespec& FileTime);
timespec DateTimeToFileTime(TDateTime Time);
// -1 after an ignored failure.
std::int64_t GetFileSizeWithRetry(int Handle);

// Local date-time helpers.
TDateTime LocalNow();
TDateTime EncodeLocalDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second,
                              int Millisecond);
struct TDateTimeParts {
  int Year, Month, Day, Hour, Minute, Second, Millisecond;
};
TDateTimeParts DecodeLocalDateTime(TDateTime Time);

// --- Whole files -----------------------------------------------------------------------

// The content after any byte-order mark; Charset (a TFileCharset) says which mark it was.
// The question after a failed copy: the system's reason, then the two names.
std::string CopyErrorText(std::uint32_t Code, const std::string& Source, const std::string& Dest);

bool ReadBufferFromFile(const std::string& FileName, std::string& Buffer);
bool ReadBufferFromFile(const std::string& FileName, std::string& Buffer, std::uint8_t& Charset);
// A file's content after its mark as UTF-8 text: without a mark valid UTF-8 is kept and
// anything else read as windows-1250; with the UTF-8 mark an ill-formed sequence becomes
// U+FFFD and nothing else changes; UTF-16 and UTF-32 are decoded; other marks leave the bytes.
std::string DecodeFileText(std::string Bytes, std::uint8_t Charset);
// The block as the whole content, no mark.
bool WriteBufferToFile(const std::string& FileName, const void* Buffer, std::size_t Size);
// The whole file as UTF-8 text, decoded by its mark (DecodeFileText).
bool ReadStringFromFile(const std::string& FileName, std::string& Text);
// The file exists and its content after the mark equals Text.
bool SameFileContent(const std::string& FileName, const std::string& Text);
// Charset 0: the text as it is, no mark; 1: UTF-8 with a mark; anything else: the warning
// "Unsupported charset." and false. A file already holding the text is left untouched.
bool WriteStringToFile(const std::string& FileName, const std::string& Text, bool Append = false,
                       std::uint8_t Charset = 1, std::uint32_t Flags = 1);

// --- File-dialog filters ---------------------------------------------------------------

// Description + " (" + patterns joined by ";" + ")|" + the same; "wav" becomes "*.wav".
std::string MakeFilter(const std::string& Description, const std::vector<std::string>& Extensions);
std::string AllFiles();    // "All Files (*.*)|*.*"
std::string WaveFilter();  // "Sound Wave (*.wav)|*.wav"
// Several kinds: "Any (...)|...|" first when there are two or more, then each kind.
std::string MakeKindsFilter(const std::vector<std::string>& Extensions,
                            const std::vector<std::string>& Descriptions);
// MakeKindsFilter followed by AllFiles, as the picture dialogs use it.
std::string MakePictureFilter(const std::vector<std::string>& Extensions,
                              const std::vector<std::string>& Descriptions);
