// One running instance per program file and user. The first start holds a lock and listens on
// a local socket in the user's private temporary folder; a later start hands its whole command
// line over that socket and ends. Both names come from a hash of the program file's real path
// and the user, so copies in different folders run side by side, and a lock held by a process
// that died (even by SIGKILL) is free again at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

// "lettrino-" + 16 hex digits of the hash of ProgramFile and the user id.
std::string InstanceName(const std::string& ProgramFile, unsigned UserId);

enum class TInstanceCheck {
  icFirst,      // we hold the lock and listen; later starts hand over to us
  icHandedOver, // another instance runs and has our command line
  icAlone,      // no guard could be set up (reported); we run without one
  icRefused,    // another instance holds the guard but did not take our line; we must not run
};

// Sets up the guard in Dir (private to the user) for ProgramFile, or hands CommandLine to the
// instance that holds it. A start while the first one is still setting up waits for it a few
// seconds at most.
TInstanceCheck CheckSingleInstanceIn(const std::string& Dir, const std::string& ProgramFile,
                                     const std::string& CommandLine);
// The same for the running program: InstanceDir, ModuleFileName, ProcessCommandLine. False
// when another instance runs: it has the command line, or it did not take it, which this start
// reports (on standard error and in a warning) before it ends.
bool CheckSingleInstance();
// The guard's first half, which needs no application: takes the lock and binds the socket, or
// hands CommandLine over. The check above serves the socket; a second claim returns the first
// one's result.
TInstanceCheck ClaimSingleInstanceIn(const std::string& Dir, const std::string& ProgramFile,
                                     const std::string& CommandLine);
// Before the application exists (after InitPaths): true when a running instance took Arguments
// (the process's, program first), so this start can end at once without any window. Only a line
// whose dash arguments all start with one of OwnParameters' names goes this way; for any other
// the toolkit must first take out what is its own, and the check waits for it.
bool HandOverEarly(const std::vector<std::string>& Arguments, const std::vector<std::string>& OwnParameters);

// Command lines handed over by later starts reach Handler on the main thread, one at a time,
// from the event loop; lines that arrived before a handler was set are delivered now (in order).
void SetInstanceHandler(std::function<void(const std::string& CommandLine)> Handler);
// What went wrong while setting up the guard, for the log once it exists; empty if nothing.
std::string InstanceProblem();

// Closes the socket and frees the lock.
void DoneSingleInstance();

// Starts Program with Args as a new process of its own, which waits until this process has
// ended before it starts up, so that it takes over the guard instead of handing over to us.
// False when it could not be started: reported (log and message), and nothing waits.
bool Relaunch(const std::string& Program, const std::vector<std::string>& Args);
// Whether a relaunched start waits for this process to end.
bool RelaunchPending();
// Ends the waiting start again: the program is not ending after all.
void CancelRelaunch();
// First thing in a relaunched start: waits (half a minute at most) until the process that
// started it has ended. Does nothing in any other start.
void AwaitRelauncher();
