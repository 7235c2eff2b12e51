// Files the program keeps in memory and saves itself, watched for changes made by others.
// Whenever the application becomes active the last-write times are compared and the user is
// asked whether a changed file should be reloaded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

using TReloadFile = std::function<void(const std::string& FileName)>;

// Remembers the file's present last-write time (0 when it does not exist) and the routine
// that reloads it. The first call hooks the application-activated notification. Owner, when
// given, tells this watcher's record apart from another object's watching the same file.
void WatchFile(const std::string& FileName, TReloadFile OnReload, const void* Owner = nullptr);
// Forgets the first record of the same file (and, when given, the same owner).
void UnwatchFile(const std::string& FileName, const void* Owner = nullptr);
// Compares the watched files' times and asks about each changed one. Runs on every activation;
// an activation during a pass (the question itself causes one) adds exactly one more pass.
// The list may change while a question is open (the periodic save unwatches and watches
// again, a handler may unwatch or free a file's owner); the pass copes with every such change.
void CheckWatchedFiles();
// Unhooks the notification and forgets every file (program end).
void DoneWatchedFiles();
int WatchedFileCount();

// The question asked about a changed file.
std::string WatchedFileQuestion(const std::string& FileName, std::int64_t LastWriteNs);
