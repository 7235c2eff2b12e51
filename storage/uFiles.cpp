/*
 * Works out where the program lives and where its settings, logs and temporary files go, and
 * provides the path, file, time and dialog-filter helpers around that. Process inputs are first
 * gathered into one structure, then turned into global folder names that the path helpers read
 * afterwards. Those helpers therefore depend on the set-up having run, and problems met during it
 * are queued until they can be shown. Copying, moving and folder creation work directly on system
 * calls, while whole-file reads and writes go through TFile, which handles marks and protected
 * rewrites.
 */
#include "storage/uFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <stdexcept>

#include "common/uMsg.h"
#include "common/uTranslate.h"
#include "platform/pVersionInfo.h"
#include "storage/uCharset.h"
#include "storage/uFile.h"

extern char** environ;

// InitPathsFrom fills these. A folder value that is not empty ends with "/", so a file name can be
// appended to it directly.
std::string ExeFileName;
std::string ExeParameters;
std::string ModuleFileName;
std::string ExeDir;
std::string GraphDir;
std::string DataDir;
std::string TempDir;
std::string AppTempDir;
std::string InstanceDir;
std::string AppDataRootDir;
std::string AppDataDir;
std::string LocalAppDataDir;
std::string MainIniFileName;
std::string MainLogFileName;
std::string LocalIniFileName;
bool AppDataDirExisted = false;
std::vector<TStringPair> EnvironmentPairs;

namespace {

// Decides where ExpandVariables looks: the live environment before InitPathsFrom has run, the copy
// in EnvironmentPairs afterwards.
bool PathsResolved = false;

// Where an earlier release of the maker kept its per-user files.
constexpr const char* OldMakerFolder = "Tobrek";

// The first pair of that name wins. The pointer leads into the vector and lasts only until that
// changes; null means not set, which differs from set but empty.
const std::string* FindPair(const std::vector<TStringPair>& pairs, const std::string& name) {
  for (const TStringPair& p : pairs)
    if (p.Name == name) return &p.Value;
  return nullptr;
}

// An absolute folder from the environment, or empty.
std::string AbsoluteDirFrom(const std::vector<TStringPair>& env, const char* name) {
  const std::string* v = FindPair(env, name);
  // A relative value counts as unset, because its meaning would change with the current folder.
  if (v == nullptr || v->empty() || (*v)[0] != '/') return {};
  std::string dir = *v;
  CorrectDir(dir);
  return dir;
}

// HOME comes first, then the user database entry of the real user. The result is empty when
// neither gives an absolute path, and callers must be ready for that.
std::string HomeDir(const std::vector<TStringPair>& env) {
  std::string home = AbsoluteDirFrom(env, "HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') {
    home = pw->pw_dir;
    CorrectDir(home);
  }
  return home;
}

// "." and ".." resolved, repeated "/" collapsed; a trailing "/" is kept.
std::string NormalizePath(const std::string& path) {
  // Works on the text alone and never asks the file system, so a ".." after a symbolic link
  // removes the link's name rather than going to the parent of its target. "/a/./b/../c/" leaves
  // the parts a and c and gives "/a/c/".
  const bool absolute = !path.empty() && path[0] == '/';
  // A path ending in "." or ".." names a folder just as one ending in "/" does, so "/a/b/.."
  // becomes "/a/" and not "/a".
  const bool trailing = !path.empty() && (path.back() == '/' ||
                                          (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0) ||
                                          (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0) ||
                                          path == "." || path == "..");
  std::vector<std::string> parts;
  std::size_t i = 0;
  // The bound includes the size itself, so the piece after the last "/" is also taken; i then
  // becomes size + 1 and the loop ends, for an empty path as well.
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      // A ".." with nothing left to remove is dropped at the root, so "/../a" gives "/a", but kept
      // in a relative path, where "../../a" must stay as it is.
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back(part);
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  if (trailing && !parts.empty()) out += '/';
  // When the parts cancel out, as in "a/..", an empty string would no longer name a folder, so "."
  // or "/" stands for it.
  if (out.empty()) out = absolute ? "/" : ".";
  return out;
}

// Brings its own "/", so that an empty company name leaves out the whole folder level instead of
// doubling the slash.
std::string CompanyPart() {
  std::string company = VersionInfo::CompanyName;
  if (!company.empty()) company += '/';
  return company;
}

// A folder we may keep our temporary folder in: an existing directory we can write into and
// nobody else can rearrange. OwnedOnly (the runtime folder, which must be the user's own):
// also ours alone.
bool UsableTempBase(const std::string& base, bool OwnedOnly, int& err) {
  // Follows links, so a base that is a link to a folder is judged by its target. The error value
  // is set only when the result is false.
  struct stat st;
  if (stat(base.c_str(), &st) != 0) {
    err = errno;
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    err = ENOTDIR;
    return false;
  }
  // Where others may write, only the sticky bit keeps them from renaming our folder away
  // and putting theirs in its place.
  const bool othersWrite = (st.st_mode & 022) != 0;
  // With OwnedOnly the folder must belong to us and be closed to writing by group and others.
  // Otherwise shared writing is accepted with the sticky bit: mode 1777 passes, 0777 gives EPERM.
  if (OwnedOnly ? st.st_uid != geteuid() || othersWrite : othersWrite && (st.st_mode & S_ISVTX) == 0) {
    err = EPERM;
    return false;
  }
  // Write permission is needed to create an entry in the folder, and search permission to reach
  // what is inside it.
  if (access(base.c_str(), W_OK | X_OK) != 0) {
    err = errno;
    return false;
  }
  return true;
}

// Reports of InitPaths, which runs before the log and the message dialog exist; given once
// they do (ReportPathProblems).
std::vector<std::function<void()>> DeferredReports;

// Our private folder Dir: made with mode 0700, or an existing one of ours closed to others. 0,
// an errno value, or -1 when something that is not our folder (a link, another user's folder,
// a file) holds the name.
int MakePrivateDir(const std::string& Dir) {
  // Creating comes before looking, so there is no gap between a test and the creation in which
  // another process could take the name.
  if (mkdir(Dir.c_str(), 0700) == 0) return 0;
  if (errno != EEXIST) return errno;
  struct stat st;
  // lstat looks at the name itself, so a link to one of our own folders is still refused. Dir must
  // come without a trailing "/", which would make the system follow the link.
  if (lstat(Dir.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return -1;
  // A folder of ours that group or others can enter is closed again; only when that fails is it an
  // error.
  if ((st.st_mode & 077) != 0 && chmod(Dir.c_str(), 0700) != 0) return errno;
  return 0;
}

// Creates the private temporary folder in base, or refuses one that exists and is not ours (a
// symbolic link, another user's folder): a shared predictable folder would let someone else
// replace the files we rewrite. Taken names are collected for one warning.
bool PrepareAppTempDirIn(const std::string& base, const std::string& internal, std::string& dir, int& err,
                         std::string& taken) {
  // With base "/tmp/", internal name "App" and user id 1000 this gives "/tmp/_App-1000". The name
  // is the same at every start, and the id keeps users apart in a shared base.
  dir = base + "_" + internal + "-" + std::to_string(geteuid());
  err = MakePrivateDir(dir);
  if (err == -1) {
    // Only the first taken name is kept for the warning. The -1 becomes a real errno value here,
    // since the caller may pass it on to IOError.
    if (taken.empty()) taken = dir + "/";
    err = EEXIST;
  }
  if (err != 0) return false;
  // The slash is added only now, because MakePrivateDir needs the bare name.
  dir += "/";
  return true;
}

// The first of the candidate folders (the runtime folder, $TMPDIR, /tmp, the user's cache
// folder) that can hold a private folder of ours; a runtime folder that is missing, not
// writable or not ours would otherwise make every rewrite, and so every options save, fail. A
// name taken by someone else moves us on to the next candidate (the same one at every start,
// never a fresh folder each time). Base: the candidate used, when one was.
std::string PrepareAppTempDir(const std::vector<std::pair<std::string, bool>>& bases, const std::string& internal,
                              std::string* Base = nullptr) {
  // The first failed candidate and its error are remembered: they name the folder the user would
  // have expected, both when a later one is used and when none works.
  std::string first, taken;
  int firstErr = 0;
  for (const auto& [base, ownedOnly] : bases) {
    if (base.empty()) continue;
    std::string dir;
    int err = 0;
    // The folder is made only when the base has passed its own test. A failure of either step
    // leaves its reason in err and moves on to the next base.
    if (UsableTempBase(base, ownedOnly, err) && PrepareAppTempDirIn(base, internal, dir, err, taken)) {
      // A name held by someone else earns a warning; a base that merely cannot be used gets a log
      // line. The texts are captured by value, as the report runs long after this call has
      // returned.
      if (!taken.empty())
        DeferredReports.push_back([taken, dir] {
          Warning("Temporary folder %1 is not private to this user; %2 is used instead.", {taken, dir});
        });
      else if (!first.empty())
        DeferredReports.push_back([first, dir] {
          MainLogAdd("Temporary folder " + first + " cannot be used; " + dir + " is used instead", mlInformation);
        });
      if (Base != nullptr) *Base = base;
      return dir;
    }
    if (first.empty()) {
      first = base + "_" + internal + "-" + std::to_string(geteuid()) + "/";
      firstErr = err;
    }
  }
  // No candidate worked. The first one's path is returned all the same, so the caller still has a
  // name, and its error is reported later.
  DeferredReports.push_back([first, firstErr] { IOError(first, static_cast<std::uint32_t>(firstErr)); });
  return first;
}

// The host's name as part of a file name.
std::string HostPart() {
  // The buffer starts zeroed and the call is told one byte less than its size, so a name cut off
  // at the end is still terminated.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return "localhost";
  std::string host = name;
  // A slash in the host's name would split the file name into two path levels.
  std::replace(host.begin(), host.end(), '/', '_');
  return host;
}

// Days since 1970-01-01 in the Gregorian calendar. Years are counted from March, so the leap day
// falls at a year's end and January and February belong to the year before. For 1970-01-01: y
// 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Division truncates toward zero; taking off 399 first rounds negative years down, so that yoe
  // stays within 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. Day 0 becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp 10,
// which gives day 1, month 1 and, with one added for January, year 1970.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days passed so far, so that dividing by 365 gives the year: for doe 135080,
  // (135080 - 92 + 3 - 0) / 365 = 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// The day counted as 0 in a TDateTime. It lies 25569 days before 1970-01-01, so that date has the
// value 25569.
constexpr std::int64_t DateTimeEpoch = DaysFromCivil(1899, 12, 30);

// Compares device and inode, so links and different spellings of one file match. If either name
// cannot be looked up the answer is false, even for two equal names.
bool SameInode(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The owner may write the file again (the equivalent of clearing the read-only attribute).
void MakeWritable(const std::string& name) {
  // Nothing is reported here: a missing file needs no change, and if the change fails, the
  // operation that follows shows its own error.
  struct stat st;
  if (stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
    chmod(name.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

// Copies content, permissions and last-write time; 0 or an errno value.
int CopyFileData(const std::string& source, const std::string& dest, bool failIfExists) {
  if (SameInode(source, dest)) return EINVAL;  // truncating the destination would destroy the source
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  // Asked of the open descriptor, so that mode and times belong to the very file being read. A
  // folder has to be refused here, because opening one for reading succeeds.
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    close(in);
    return err;
  }
  // O_EXCL makes the test for an existing file and its creation a single step. Without it an
  // existing file is emptied first, so a shorter copy leaves no old tail.
  int out = open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0),
                 st.st_mode & 0777);
  if (out < 0) {
    int err = errno;
    close(in);
    return err;
  }
  int err = 0;
  std::vector<char> block(static_cast<std::size_t>(TFile::DefaultBufferSize));
  for (;;) {
    ssize_t n = read(in, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { err = errno; break; }
    if (n == 0) break;
    // A write may take only part of the block, so it goes on from where the last one stopped.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, block.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      // A write of nothing is treated as EIO, otherwise the loop could run for ever. The break
      // leaves only the inner loop, hence the second test of err below.
      if (w <= 0) { err = w < 0 ? errno : EIO; break; }
      done += w;
    }
    if (err) break;
  }
  if (err == 0) {
    // The times are set after the last write, which would otherwise move them to now. A failure
    // here does not make the copy fail.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
  }
  // Some file systems report a failed write only at close, so its result counts, but it does not
  // hide an earlier error.
  if (close(out) != 0 && err == 0) err = errno;
  close(in);
  return err;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// --- Folders and file names ------------------------------------------------------------

std::string InternalName() {
  // Falls back to the program's file name, so ModuleFileName must be set before the first call
  // that matters.
  std::string name = VersionInfo::InternalName;
  if (name.empty()) name = DelFileExt(ExtractFileName(ModuleFileName));
  if (name.empty()) name = "Unknown";
  return name;
}

// Quotes only the arguments that hold a blank or a quote: the arguments my app and a"b become "my
// app" "a""b". SplitCommandLine reads the first of them back.
std::string JoinCommandLine(const std::vector<std::string>& Args) {
  std::string line;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    if (i > 0) line += ' ';
    // A double quote of the argument's own is written twice inside the quotes: the line's
    // scanner toggles at each quote, so the pair leaves it quoted and the token whole.
    if (Args[i].find_first_of(" \"") != std::string::npos) {
      line += '"';
      for (const char c : Args[i]) line += c == '"' ? std::string("\"\"") : std::string(1, c);
      line += '"';
    } else {
      line += Args[i];
    }
  }
  return line;
}

// Only the program's name is unquoted; Parameters stays raw text with its quotes. If the opening
// quote is never closed, the whole rest is the name and Parameters stays empty.
void SplitCommandLine(const std::string& CommandLine, std::string& FileName, std::string& Parameters) {
  FileName.clear();
  Parameters.clear();
  if (!CommandLine.empty() && CommandLine[0] == '"') {
    // Up to the quote that is not doubled; a doubled one is one quote of the name.
    std::size_t i = 1;
    for (; i < CommandLine.size(); ++i) {
      if (CommandLine[i] != '"') {
        FileName += CommandLine[i];
      } else if (i + 1 < CommandLine.size() && CommandLine[i + 1] == '"') {
        FileName += '"';
        ++i;
      } else {
        Parameters = CommandLine.substr(i + 1);
        break;
      }
    }
    return;
  }
  std::size_t blank = CommandLine.find(' ');
  if (blank == std::string::npos) {
    FileName = CommandLine;
  } else {
    FileName = CommandLine.substr(0, blank);
    Parameters = CommandLine.substr(blank + 1);
  }
}

// Reads until the end instead of asking for the size, since files under /proc report a size of 0.
// On a read error the result is false and Text holds what came before it.
bool ReadSmallFile(const std::string& Name, std::string& Text) {
  Text.clear();
  const int fd = open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  char block[4096];
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    Text.append(block, static_cast<std::size_t>(n));
  }
  close(fd);
  return ok;
}

// A separator ends a piece, so a final one adds no empty piece: "a,b," gives a and b. Empty pieces
// in the middle stay: "a,,b" gives three.
std::vector<std::string> SplitPieces(std::string_view Text, char Separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t end; (end = Text.find(Separator, start)) != std::string_view::npos; start = end + 1)
    pieces.emplace_back(Text.substr(start, end - start));
  if (start < Text.size()) pieces.emplace_back(Text.substr(start));
  return pieces;
}

// Gathers everything that depends on the running process, so that InitPathsFrom can work from any
// set of values passed to it.
TPathsSource SystemPathsSource() {
  TPathsSource source;
  // Plain reads: the stream library's locale set-up is the largest part of a start that uses it.
  std::string cmdline;
  ReadSmallFile("/proc/self/cmdline", cmdline);
  // The kernel ends each argument with a zero byte, so the last one leaves no empty piece behind.
  source.CommandLine = JoinCommandLine(SplitPieces(cmdline, '\0'));

  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  // readlink does not terminate its result, so the returned length decides; on failure the name
  // stays empty.
  if (n > 0) source.ModuleFileName.assign(buffer.data(), static_cast<std::size_t>(n));

  // With a null buffer glibc allocates one of the right size, which must be freed here.
  if (char* cwd = getcwd(nullptr, 0)) {
    source.CurrentDir = cwd;
    free(cwd);
  }
  // Must pick the folder the way InitPathsFrom picks ExeDir, since the flag is used there as a
  // statement about ExeDir.
  std::string dir = ExtractFilePath(source.ModuleFileName);
  if (dir.empty()) dir = source.CurrentDir;
  source.ExeDirWritable = !dir.empty() && access(dir.c_str(), W_OK) == 0;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry = *e;
    // Split at the first "=", because a value may contain more of them.
    std::size_t eq = entry.find('=');
    if (eq == std::string::npos) source.Environment.push_back({entry, ""});
    else source.Environment.push_back({entry.substr(0, eq), entry.substr(eq + 1)});
  }
  return source;
}

void InitPaths() {
  // An empty ExeFileName, as after a failed read of the command line, lets a later call try again.
  if (PathsResolved && !ExeFileName.empty()) return;
  InitPathsFrom(SystemPathsSource());
}

// True when the folder holds no entry at all (hidden ones count).
static bool DirectoryIsEmpty(const std::string& Dir) {
  DIR* d = opendir(Dir.c_str());
  // A folder that cannot be read counts as not empty, so InitPathsFrom does not take it for one
  // that was never used.
  if (d == nullptr) return false;
  bool empty = true;
  while (const dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(d);
  return empty;
}

// The order matters: ModuleFileName comes before ExeDir and InternalName, and the internal name
// before every folder and file named after it. Calling it again overwrites the earlier results,
// unlike InitPaths.
void InitPathsFrom(const TPathsSource& Source) {
  PathsResolved = true;
  std::string current = Source.CurrentDir;
  CorrectDir(current);

  SplitCommandLine(Source.CommandLine, ExeFileName, ExeParameters);

  ModuleFileName = Source.ModuleFileName;
  ExeDir = ExtractFilePath(ModuleFileName);
  if (ExeDir.empty()) ExeDir = current;
  GraphDir = ExeDir + "Graphics/";
  DataDir = ExeDir + "Data/";

  const std::string internal = InternalName();
  const std::vector<TStringPair>& env = Source.Environment;
  EnvironmentPairs = env;

  // Reports left over from an earlier call would speak of folders no longer in use.
  DeferredReports.clear();
  const std::string home = HomeDir(env);
  TempDir = AbsoluteDirFrom(env, "TMPDIR");
  if (TempDir.empty()) TempDir = "/tmp/";
  // Last comes the user's own cache folder, which nobody else can fill.
  std::string cache = AbsoluteDirFrom(env, "XDG_CACHE_HOME");
  if (cache.empty() && !home.empty()) cache = home + ".cache/";
  // The cache folder may not exist yet on a new account, and a base that does not exist is
  // refused.
  if (!cache.empty() && !DirectoryExists(cache)) ForceDirs(cache);
  const std::string runtime = AbsoluteDirFrom(env, "XDG_RUNTIME_DIR");
  std::string tempBase;
  // The flag marks bases that must be the user's own, here the runtime and cache folders. /tmp is
  // listed again in case TMPDIR names an unusable folder.
  AppTempDir = PrepareAppTempDir({{runtime, true}, {TempDir, false}, {"/tmp/", false}, {cache, true}}, internal,
                                 &tempBase);

  std::srand(static_cast<unsigned>(std::time(nullptr)));

  AppDataRootDir = AbsoluteDirFrom(env, "XDG_CONFIG_HOME");
  // Without a home folder the settings go below the current folder.
  if (AppDataRootDir.empty()) AppDataRootDir = home.empty() ? current : home + ".config/";
  AppDataDir = AppDataRootDir + CompanyPart() + internal + "/";
  if (DirectoryExists(AppDataDir)) {
    AppDataDirExisted = true;
  } else {
    // The whole chain of folders has to be made first, because CopyDir creates only the last level
    // of its destination.
    ForceDirs(AppDataDir);
    const std::string old = AppDataRootDir + OldMakerFolder + "/" + internal + "/";
    // Files found in the old place also count as an earlier run. They are copied, not moved, so
    // the old folder stays as it was.
    AppDataDirExisted = DirectoryExists(old);
    if (AppDataDirExisted) CopyDir(old, AppDataDir, faAnyFile);
  }

  std::string state = AbsoluteDirFrom(env, "XDG_STATE_HOME");
  if (state.empty() && !home.empty()) state = home + ".local/state/";
  // With neither a state nor a home folder, both kinds of data share AppDataDir.
  LocalAppDataDir = state.empty() ? AppDataDir : state + CompanyPart() + internal + "/";
  ForceDirs(LocalAppDataDir);

  // The single-instance guard needs one place per user that nobody else can take, whatever the
  // temporary folders are: the runtime folder, which is the user's alone, or else a folder in
  // the user's state folder (one per host, for a home shared between machines).
  if (!runtime.empty() && tempBase == runtime) {
    InstanceDir = AppTempDir;
  } else {
    InstanceDir = LocalAppDataDir + "Instance-" + HostPart() + "/";
    // The slash is cut off because lstat on a name ending in "/" would follow a link instead of
    // seeing it.
    if (const int err = MakePrivateDir(InstanceDir.substr(0, InstanceDir.size() - 1)); err != 0) {
      const std::string dir = InstanceDir;
      DeferredReports.push_back([dir, err] {
        if (err == -1) Warning("Folder %1 is not private to this user.", {dir});
        else IOError(dir, static_cast<std::uint32_t>(err));
      });
    }
  }

  // An ini file beside the program marks a portable installation, but it counts only if that
  // folder can be written; otherwise settings and log go to the user's folder.
  const bool marker = FileExists(ExeDir + internal + ".ini");
  if (marker && Source.ExeDirWritable) {  // portable installation
    MainIniFileName = ExeDir + internal + ".ini";
    MainLogFileName = ExeDir + "Log/" + internal + ".log";
  } else {
    MainIniFileName = AppDataDir + internal + ".ini";
    MainLogFileName = AppDataDir + "Log/" + internal + ".log";
  }
  LocalIniFileName = LocalAppDataDir + internal + ".ini";
  // A folder that a start left empty (it ended before writing anything, run without a display
  // say) was never a run's: the next start is still the first, with its menu entry and options.
  if (AppDataDirExisted && !FileExists(MainIniFileName) && DirectoryIsEmpty(AppDataDir)) AppDataDirExisted = false;
}

void ReportPathProblems() {
  std::vector<std::function<void()>> reports;
  // The list is emptied before the first report runs, so each is given once and one that queues
  // another does not disturb the loop.
  reports.swap(DeferredReports);
  for (const auto& report : reports) report();
}

// --- Paths -----------------------------------------------------------------------------

void CorrectDir(std::string& Dir) {
  // An empty name stays empty; adding a slash would turn it into the root folder.
  if (!Dir.empty() && Dir.back() != '/') Dir += '/';
}

// An unknown name stays as written, and its closing "%" may open the next one. With HOME=/home/u,
// "50%off%HOME%/x" skips "off" and gives "50%off/home/u/x".
std::string ExpandVariables(const std::string& Text) {
  std::string out = Text;
  std::size_t pos = 0;
  for (;;) {
    std::size_t open = out.find('%', pos);
    if (open == std::string::npos) break;
    std::size_t close = out.find('%', open + 1);
    if (close == std::string::npos) break;
    const std::string name = out.substr(open + 1, close - open - 1);
    const std::string* value = nullptr;
    std::string live;
    if (!name.empty()) {
      if (PathsResolved) {
        value = FindPair(EnvironmentPairs, name);
      } else if (const char* v = std::getenv(name.c_str())) {
        live = v;
        value = &live;
      }
    }
    if (value != nullptr) {
      const std::string replacement = *value;
      out.replace(open, close - open + 1, replacement);
      // Goes on after the inserted text, so a value that itself contains "%" is not expanded again
      // and cannot loop.
      pos = open + replacement.size();
    } else {
      pos = close;  // the closing "%" may open the next name
    }
  }
  return out;
}

// Relative names belong to the program's folder, not the current one: with ExeDir "/opt/app/",
// "../x" gives "/opt/x". An empty name means ExeDir itself.
std::string ExpandDir(const std::string& Name) {
  if (Name.empty()) return ExeDir;
  std::string name = ExpandVariables(Name);
  // A name starting with two slashes is returned before NormalizePath, which would collapse them
  // into one.
  if (name.rfind("//", 0) == 0) return name;
  if (!name.empty() && name[0] == '/') return NormalizePath(name);
  return NormalizePath(ExeDir + name);
}

// Makes a name that ExpandDir can turn back: with HOME=/home/u, "/home/u/docs/a.txt" becomes
// "%HOME%/docs/a.txt".
std::string ShortDir(const std::string& Name) {
  std::string name = Name;
  // The program's folder goes before any variable. What remains is relative, and for ExeDir itself
  // empty; ExpandDir completes both from ExeDir.
  if (!ExeDir.empty() && name.compare(0, ExeDir.size(), ExeDir) == 0) return name.substr(ExeDir.size());
  // The longest folder from the environment that the name starts with, at a folder boundary.
  // Variables that change from run to run are no base for a stored name.
  const TStringPair* best = nullptr;
  std::size_t bestLength = 0;
  for (const TStringPair& p : EnvironmentPairs) {
    std::string value = p.Value;
    if (p.Name == "PWD" || p.Name == "OLDPWD" || p.Name == "_" || p.Name.empty()) continue;
    // Leaves out relative values, the bare root, and lists of folders such as PATH, which contain
    // a colon.
    if (value.size() < 2 || value[0] != '/' || value.find(':') != std::string::npos) continue;
    if (value.back() == '/') value.pop_back();
    if (name.size() < value.size() || name.compare(0, value.size(), value) != 0) continue;
    // Without this test "/home/user/a" would match the value "/home/u".
    if (name.size() > value.size() && name[value.size()] != '/') continue;
    // Only a longer value replaces the best so far, so among equal ones the first in the
    // environment wins.
    if (value.size() > bestLength) {
      best = &p;
      bestLength = value.size();
    }
  }
  if (best != nullptr) name = "%" + best->Name + "%" + name.substr(bestLength);
  return name;
}

std::string ExtractFileName(const std::string& FileName) {
  std::size_t slash = FileName.rfind('/');
  return slash == std::string::npos ? FileName : FileName.substr(slash + 1);
}

// The slash stays on the path, so the results of ExtractFilePath and ExtractFileName joined
// together give the original name.
std::string ExtractFilePath(const std::string& FileName) {
  std::size_t slash = FileName.rfind('/');
  return slash == std::string::npos ? std::string() : FileName.substr(0, slash + 1);
}

// The result includes the dot. A dot in a folder name does not count, so "/a.b/c" has no
// extension, while ".profile" is all extension.
std::string ExtractFileExt(const std::string& FileName) {
  std::size_t slash = FileName.rfind('/');
  std::size_t dot = FileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return FileName.substr(dot);
}

// Removes only the last extension: "a.tar.gz" becomes "a.tar".
std::string DelFileExt(const std::string& FileName) {
  return FileName.substr(0, FileName.size() - ExtractFileExt(FileName).size());
}

// "/a/b/" becomes "/a/". For "/" or a name without a folder the result is false and Dir is
// unchanged, so a loop going upwards ends there.
bool ParentDir(std::string& Dir) {
  std::string d = Dir;
  if (!d.empty() && d.back() == '/') d.pop_back();
  std::size_t slash = d.rfind('/');
  if (slash == std::string::npos) return false;
  Dir = d.substr(0, slash + 1);
  return true;
}

// Makes an existing name absolute without resolving links. A name that cannot be looked up comes
// back as it was given.
std::string LongFileName(const std::string& Name) {
  if (Name.size() <= 1) return Name;
  struct stat st;
  if (stat(Name.c_str(), &st) != 0) return Name;
  std::string full = Name;
  if (full[0] != '/') {
    if (char* cwd = getcwd(nullptr, 0)) {
      std::string dir = cwd;
      free(cwd);
      CorrectDir(dir);
      full = dir + full;
    }
  }
  return NormalizePath(full);
}

bool SameFileName(const std::string& A, const std::string& B) {
  // The inode test finds one file under two names; the comparison of names below serves files that
  // do not exist yet.
  if (SameInode(A, B)) return true;
  return LongFileName(A) == LongFileName(B);
}

bool FileExists(const std::string& Name) {
  struct stat st;
  // Anything except a folder counts, devices too. Links are followed, so one whose target is gone
  // does not exist.
  return !Name.empty() && stat(Name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& Name) {
  struct stat st;
  return !Name.empty() && stat(Name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExistsEx(const std::string& Name) { return FileExists(ExpandDir(Name)); }
bool DirectoryExistsEx(const std::string& Name) { return DirectoryExists(ExpandDir(Name)); }

// --- File operations -------------------------------------------------------------------

bool CopyFileWithRetry(const std::string& Source, const std::string& Dest, bool FailIfExists) {
  MainLogAdd("Copy file " + Quoted(Source) + " to " + Quoted(Dest), mlDebug);
  for (;;) {
    // Repeated on every try, since the destination may have changed while the question was open.
    MakeWritable(Dest);
    int err = CopyFileData(Source, Dest, FailIfExists);
    if (err == 0) return true;
    if (!ErrorRetry(CopyErrorText(static_cast<std::uint32_t>(err), Source, Dest)))
      return false;
  }
}

bool MoveFileWithRetry(const std::string& Source, const std::string& Dest) {
  for (;;) {
    MakeWritable(Dest);
    int err = 0;
    if (rename(Source.c_str(), Dest.c_str()) != 0) {
      err = errno;
      // rename cannot cross file systems. The source is removed only after a complete copy, so a
      // failure on the way leaves it in place.
      if (err == EXDEV) {  // another file system: copy, then remove the source
        err = CopyFileData(Source, Dest, false);
        if (err == 0 && unlink(Source.c_str()) != 0) err = errno;
      }
    }
    if (err == 0) return true;
    if (!ErrorRetry(ErrorCodeToStr(static_cast<std::uint32_t>(err)) + "\n" + Source + "\n" + Dest)) return false;
  }
}

bool DeleteFileLogged(const std::string& FileName) {
  MainLogAdd("Delete file " + Quoted(FileName), mlDebug);
  if (unlink(FileName.c_str()) == 0) return true;
  IOError(FileName, static_cast<std::uint32_t>(errno));
  return false;
}

bool NewDir(const std::string& Dir) {
  if (Dir.empty()) return false;
  if (DirectoryExists(Dir)) return true;
  if (mkdir(Dir.c_str(), 0777) == 0) return true;
  int err = errno;
  // Another process may have made the folder between the test and mkdir, and that is as good as
  // having made it here.
  if (err == EEXIST && DirectoryExists(Dir)) return true;
  IOError(Dir, static_cast<std::uint32_t>(err));
  return false;
}

// Makes every prefix in turn: "/a/b/c" tries "/", "/a/", "/a/b/" and then the whole name. It stops
// at the first failure, and an empty name gives false.
bool ForceDirs(const std::string& Dir) {
  for (std::size_t i = 0; i < Dir.size(); ++i)
    if (Dir[i] == '/' && !NewDir(Dir.substr(0, i + 1))) return false;
  return NewDir(Dir);
}

// A problem with one entry does not stop the others; problems are reported as they occur, not
// through the result.
bool CopyDir(const std::string& Source, const std::string& Dest, std::uint32_t Attributes) {
  std::string source = Source, dest = Dest;
  CorrectDir(source);
  CorrectDir(dest);
  struct stat st;
  const bool haveSource = stat(source.c_str(), &st) == 0;
  NewDir(dest);
  if (DIR* dir = opendir(source.c_str())) {
    for (;;) {
      // readdir returns null both at the end and on an error; only an errno cleared beforehand
      // tells them apart.
      errno = 0;
      dirent* entry = readdir(dir);
      if (entry == nullptr) {
        if (errno != 0) IOError(source, static_cast<std::uint32_t>(errno));
        break;
      }
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (name[0] == '.' && !(Attributes & faHidden)) continue;
      struct stat est;
      // Follows links, so a linked file is copied as content and a link without a target is
      // skipped.
      if (stat((source + name).c_str(), &est) != 0) continue;
      if (S_ISDIR(est.st_mode)) {
        if (Attributes & faDirectory) CopyDir(source + name, dest + name, Attributes);
      } else if (S_ISREG(est.st_mode)) {
        CopyFileWithRetry(source + name, dest + name, false);
      }
    }
    closedir(dir);
  } else {
    IOError(source, static_cast<std::uint32_t>(errno));
  }
  if (haveSource) {
    // Done last: a read-only mode set earlier could keep the files out, and each new entry would
    // change the folder's time again.
    chmod(dest.c_str(), st.st_mode & 07777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, dest.c_str(), times, 0);
  }
  return true;
}

// The whole part counts days and the fraction is the time of day, so noon on 1970-01-01 is
// 25569.5. The fraction is added before the epoch too: -0.75 is 06:00 on 1899-12-29.
TDateTime EncodeLocalDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int Millisecond) {
  const std::int64_t days = DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) - DateTimeEpoch;
  return static_cast<double>(days) +
         ((Hour * 3600.0 + Minute * 60.0 + Second) * 1000.0 + Millisecond) / 86400000.0;
}

TDateTimeParts DecodeLocalDateTime(TDateTime Time) {
  // Rounding to whole milliseconds first absorbs the small errors of a double, which could
  // otherwise turn 12:00:00 into 11:59:59.999.
  const std::int64_t ms = std::llround(Time * 86400000.0);
  std::int64_t days = ms / 86400000;
  std::int64_t rest = ms % 86400000;
  // Division truncates toward zero, so earlier times need a day borrowed: -0.75 gives day 0 and
  // rest -64800000, which becomes day -1 and 21600000, or 06:00.
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  TDateTimeParts p{};
  CivilFromDays(days + DateTimeEpoch, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(rest / 3600000);
  p.Minute = static_cast<int>(rest / 60000 % 60);
  p.Second = static_cast<int>(rest / 1000 % 60);
  p.Millisecond = static_cast<int>(rest % 1000);
  return p;
}

// The result is local wall-clock time. The nanoseconds are added as a fraction of a day, because
// the encoder takes only milliseconds.
TDateTime FileTimeToDateTime(const timespec& FileTime) {
  tm local{};
  const time_t seconds = FileTime.tv_sec;
  localtime_r(&seconds, &local);
  return EncodeLocalDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             local.tm_sec, 0) +
         FileTime.tv_nsec / 1e9 / 86400.0;
}

timespec DateTimeToFileTime(TDateTime Time) {
  const TDateTimeParts p = DecodeLocalDateTime(Time);
  tm local{};
  local.tm_year = p.Year - 1900;
  local.tm_mon = p.Month - 1;
  local.tm_mday = p.Day;
  local.tm_hour = p.Hour;
  local.tm_min = p.Minute;
  local.tm_sec = p.Second;
  // Lets mktime find out whether daylight saving applied on that date; a fixed 0 would shift
  // summer times by an hour.
  local.tm_isdst = -1;
  timespec t{};
  t.tv_sec = mktime(&local);
  t.tv_nsec = p.Millisecond * 1000000L;
  return t;
}

TDateTime LocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return FileTimeToDateTime(now);
}

bool GetFileDateTime(const std::string& FileName, TDateTime& Creation, TDateTime& LastAccess, TDateTime& LastWrite) {
  // statx is used because plain stat gives no creation time on Linux.
  struct statx sx {};
  if (statx(AT_FDCWD, FileName.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    IOError(FileName, static_cast<std::uint32_t>(errno));
    return false;
  }
  auto toTime = [](const statx_timestamp& t) { return FileTimeToDateTime(timespec{t.tv_sec, t.tv_nsec}); };
  LastAccess = toTime(sx.stx_atime);
  LastWrite = toTime(sx.stx_mtime);
  // Not every file system records a creation time; the mask tells, and the last write stands in
  // for it.
  Creation = (sx.stx_mask & STATX_BTIME) ? toTime(sx.stx_btime) : LastWrite;
  return true;
}

bool SetFileDateTime(const std::string& FileName, TDateTime Creation, TDateTime LastAccess, TDateTime LastWrite) {
  // utimensat expects the access time first and the modification time second.
  const timespec times[2] = {DateTimeToFileTime(LastAccess), DateTimeToFileTime(LastWrite)};
  if (utimensat(AT_FDCWD, FileName.c_str(), times, 0) == 0) return true;
  IOError(FileName, static_cast<std::uint32_t>(errno));
  return false;
}

bool GetFileModified(const std::string& FileName, TDateTime& LastWrite) {
  struct stat st;
  if (stat(FileName.c_str(), &st) != 0) {
    IOError(FileName, static_cast<std::uint32_t>(errno));
    return false;
  }
  LastWrite = FileTimeToDateTime(st.st_mtim);
  return true;
}

std::int64_t GetFileSizeWithRetry(int Handle) {
  for (;;) {
    struct stat st;
    if (fstat(Handle, &st) == 0) return st.st_size;
    if (!ErrorRetry(ErrorCodeToStr(static_cast<std::uint32_t>(errno)))) return -1;
  }
}

// --- Whole files -----------------------------------------------------------------------

namespace {

// The content after the mark; the file's charset in Charset.
bool ReadWholeFile(const std::string& FileName, std::string& Buffer, std::uint8_t& Charset) {
  Buffer.clear();
  TFile file;
  if (!file.Open(FileName, fmReadOnly, ffSequentialScan)) return false;
  Charset = file.Charset();
  const std::int64_t size = file.FileSize();
  try {
    // An oversized file takes the same path as a failed allocation. A negative size would become a
    // huge unsigned number and end up here as well.
    if (static_cast<std::uint64_t>(size) > Buffer.max_size()) throw std::length_error("file size");
    Buffer.resize(static_cast<std::size_t>(size));
  } catch (const std::exception&) {
    IOError(file.TempFileName(), static_cast<std::uint32_t>(ENOMEM));
    file.Close();
    return false;
  }
  bool ok = size == 0 || file.BlockRead(Buffer.data(), size);
  // Cuts off the zeros that resize put behind the part that was read, so they cannot pass for
  // content.
  if (!ok) Buffer.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, file.FilePos())));
  file.Close();
  return ok;
}

}  // namespace

std::string CopyErrorText(std::uint32_t Code, const std::string& Source, const std::string& Dest) {
  // The pieces are translated on their own: with the names inside, the whole text never
  // matches the dictionary.
  return ErrorCodeToStr(Code) + "\n" + Translate("During copying file") + " \n" + Source + "\n" + Translate("to") +
         "\n" + Dest;
}

bool ReadBufferFromFile(const std::string& FileName, std::string& Buffer) {
  std::uint8_t charset;
  return ReadWholeFile(FileName, Buffer, charset);
}

bool ReadBufferFromFile(const std::string& FileName, std::string& Buffer, std::uint8_t& Charset) {
  // Gives the caller a defined value even when the file cannot be opened.
  Charset = fcAnsi;
  return ReadWholeFile(FileName, Buffer, Charset);
}

// The result is UTF-8 whatever the charset; text in a known encoding that ends within a unit gets
// a replacement character there.
std::string DecodeFileText(std::string Bytes, std::uint8_t Charset) {
  switch (Charset) {
    case fcAnsi:
      DecodeSystemTextInPlace(Bytes);
      return Bytes;
    case fcUTF8:
      ReplaceInvalidUTF8InPlace(Bytes);
      return Bytes;
    case fcUTF16BE:
    case fcUTF16LE: {
      // Units are put together byte by byte, so the machine's own byte order does not matter: the
      // bytes 01 05 are 0x0105 in big-endian and 0x0501 in little-endian.
      std::u16string wide(Bytes.size() / 2, u'\0');
      for (std::size_t i = 0; i < wide.size(); ++i) {
        const auto a = static_cast<unsigned char>(Bytes[2 * i]), b = static_cast<unsigned char>(Bytes[2 * i + 1]);
        wide[i] = static_cast<char16_t>(Charset == fcUTF16BE ? (a << 8 | b) : (b << 8 | a));
      }
      std::string text = WideToUTF8(wide);
      if (Bytes.size() % 2 != 0) AppendUTF8(text, 0xFFFD);  // half a code unit at the end
      return text;
    }
    case fcUTF32BE:
    case fcUTF32LE: {
      std::string text;
      text.reserve(Bytes.size() / 2);
      for (std::size_t i = 0; i + 3 < Bytes.size(); i += 4) {
        char32_t c = 0;
        // The most significant byte goes in first: byte 0 of the unit for big-endian, byte 3 for
        // little-endian.
        for (std::size_t k = 0; k < 4; ++k)
          c = c << 8 | static_cast<unsigned char>(Bytes[i + (Charset == fcUTF32BE ? k : 3 - k)]);
        AppendUTF8(text, c);
      }
      if (Bytes.size() % 4 != 0) AppendUTF8(text, 0xFFFD);
      return text;
    }
    default:
      // Encodings nobody here reads: the bytes as they are, except that what is not UTF-8 is
      // replaced, as everywhere else, so that what is saved later reads back the same.
      ReplaceInvalidUTF8InPlace(Bytes);
      return Bytes;
  }
}

bool WriteBufferToFile(const std::string& FileName, const void* Buffer, std::size_t Size) {
  TFile file;
  // With this charset no mark is written, so the file holds just the bytes given.
  file.FCharset = fcAnsi;
  if (!file.Open(FileName, fmRewrite, ffSequentialScan)) return false;
  bool ok = file.Write(Buffer, static_cast<std::int64_t>(Size));
  // The call stands before "&& ok" so that it runs even after a failed write; Close below does the
  // same, since the file has to be closed in any case.
  ok = file.Truncate() && ok;
  return file.Close() && ok;
}

bool ReadStringFromFile(const std::string& FileName, std::string& Text) {
  std::uint8_t charset = fcAnsi;
  // On failure Text does not keep its old value: it is empty or holds the undecoded bytes read so
  // far.
  if (!ReadWholeFile(FileName, Text, charset)) return false;
  Text = DecodeFileText(std::move(Text), charset);
  return true;
}

bool SameFileContent(const std::string& FileName, const std::string& Text) {
  // A missing file is an ordinary "different" here; trying to open it would raise an error
  // question.
  if (!FileExistsEx(FileName)) return false;
  TFile file;
  if (!file.Open(FileName, fmReadOnly, ffSequentialScan)) return false;
  // Different sizes settle the matter without reading. Otherwise the blocks are compared up to the
  // first difference: 300000 bytes are read as 131072, 131072 and 37856.
  bool same = file.FileSize() == static_cast<std::int64_t>(Text.size());
  std::vector<char> block(static_cast<std::size_t>(TFile::DefaultBufferSize));
  for (std::size_t pos = 0; same && pos < Text.size(); pos += block.size()) {
    const std::size_t n = std::min(block.size(), Text.size() - pos);
    same = file.BlockRead(block.data(), static_cast<std::int64_t>(n)) &&
           std::memcmp(block.data(), Text.data() + pos, n) == 0;
  }
  file.Close();
  return same;
}

// Accepts only charsets 0 and 1. A rewrite with the content the file already has returns true
// without writing, so its last-write time stays; appending skips that comparison.
bool WriteStringToFile(const std::string& FileName, const std::string& Text, bool Append, std::uint8_t Charset,
                       std::uint32_t Flags) {
  if (Charset > 1) {
    Warning("Unsupported charset.");
    return false;
  }
  // Text is UTF-8 already; the charset decides the mark.
  if (!Append && SameFileContent(FileName, Text)) return true;
  TFile file;
  file.FCharset = Charset == 1 ? fcUTF8 : fcAnsi;
  if (!file.Open(FileName, Append ? fmAppend : fmRewrite, Flags)) return false;
  bool ok = file.Write(std::string_view(Text));
  return file.Close() && ok;
}

// --- File-dialog filters ---------------------------------------------------------------

std::string MakeFilter(const std::string& Description, const std::vector<std::string>& Extensions) {
  // An item without a dot is an extension and gets "*." in front; one with a dot is taken as a
  // finished pattern. "Sound Wave" with wav gives "Sound Wave (*.wav)|*.wav".
  std::string patterns;
  for (std::size_t i = 0; i < Extensions.size(); ++i) {
    if (i > 0) patterns += ';';
    patterns += Extensions[i].find('.') == std::string::npos ? "*." + Extensions[i] : Extensions[i];
  }
  return Description + " (" + patterns + ")|" + patterns;
}

// The "*" has no dot, so the pattern becomes "*.*".
std::string AllFiles() { return MakeFilter("All Files", {"*"}); }

std::string WaveFilter() { return MakeFilter("Sound Wave", {"wav"}); }

// Every entry ends with "|", so that another filter can be appended. For png and jpg it starts
// with "Any (png, jpg)|*.png;*.jpg|", followed by one entry for each. Extensions must be bare
// here, as "*." is added to all of them.
std::string MakeKindsFilter(const std::vector<std::string>& Extensions, const std::vector<std::string>& Descriptions) {
  std::string filter;
  // With a single extension the joint entry would only repeat the one below.
  if (Extensions.size() >= 2) {
    std::string list, patterns;
    for (std::size_t i = 0; i < Extensions.size(); ++i) {
      if (i > 0) {
        list += ", ";
        patterns += ';';
      }
      list += Extensions[i];
      patterns += "*." + Extensions[i];
    }
    filter = "Any (" + list + ")|" + patterns + "|";
  }
  for (std::size_t i = 0; i < Extensions.size(); ++i) {
    // The list of descriptions may be shorter than that of extensions; the missing ones are left
    // empty.
    const std::string description = i < Descriptions.size() ? Descriptions[i] : std::string();
    filter += description + " (*." + Extensions[i] + ")|*." + Extensions[i] + "|";
  }
  return filter;
}

std::string MakePictureFilter(const std::vector<std::string>& Extensions,
                              const std::vector<std::string>& Descriptions) {
  // AllFiles comes last and has no closing "|", which ends the list properly.
  return MakeKindsFilter(Extensions, Descriptions) + AllFiles();
}
