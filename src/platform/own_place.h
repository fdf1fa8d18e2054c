#pragma once
// The monitor's own places: the prefix, its private folders and the files it
// loads from them (settings, driver INI file, key store, activity log). The
// clients' group may write the watch directory and nothing else; whatever
// another user owns, or could have put in place, is never loaded or used.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kelunord::platform {

// A place that is not the monitor's own; the Portuguese text names it and
// says why. Meant for the service's journal, a console or a message box.
struct ForeignPlace : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PlaceRules {
  // A folder on the path that the clients may write (the drive that holds
  // the watch directory): its own mode is not held against the path, but
  // everything below it must still be the monitor's.
  std::filesystem::path shared;
  // A folder whose owner is trusted besides this user and root: a client
  // reading the monitor's settings trusts the owner of the monitor's prefix.
  std::filesystem::path ownerOf;
  // The monitor's own folder (its prefix): what this user owns there and
  // others may write is closed to them (and noted on standard error) instead
  // of refused. Places made under a looser umask by earlier versions stay
  // usable; whatever another user put there is still refused.
  std::filesystem::path tightenBelow;
};

// Throws ForeignPlace unless `path` and every folder above it, up to the
// root, belong to this user or root (or the owner of rules.ownerOf) and none
// of them can be replaced by anybody else: no folder on the path writable by
// group or others (a sticky folder, as /tmp, or rules.shared excepted), the
// place itself not writable by group or others, a file a regular one with a
// single name. Symbolic links on the path must be trusted ones; their targets
// are held to the same rules. On Windows a no-op: the places it guards there
// (the registry's HKEY_LOCAL_MACHINE, the system directory, the program's own
// folder) are writable by administrators alone.
void CheckOwnPlace(const std::filesystem::path& path, const PlaceRules& rules = {});

enum class DirAccess {
  Private,  // this user alone (0700; on Windows the user and SYSTEM), and so is everything in it
  Shared,   // others may read and enter but never write (the prefix: clients reach the watch directory)
};

// Makes `dir` a folder of the monitor's own and returns where a foreign
// object that sat in its place went (empty when none did). A missing folder is
// made; an existing one of this user is taken and its access tightened; a
// foreign object in its place (another user's folder or file, a symbolic link,
// a junction) is moved aside beside it, under "<name>.alheio-<time>", noted on
// standard error, and a fresh folder made. In a private folder, each entry
// that is not this user's plain file or folder is moved aside the same way.
// Throws PrivateDirError (platform/private_dir.h) when the folder cannot be
// had; that text names no path, since it may reach a client.
std::filesystem::path EnsureOwnDir(const std::filesystem::path& dir, DirAccess access);

// The prefix (paths.h) as EnsureOwnDir makes a Shared folder, its drive and
// system directories made again when a foreign object was moved aside, then
// held to CheckOwnPlace (a prefix in a folder that others may write is
// refused). A symbolic link in its place that this user or root made is
// followed. Returns the prefix; on Windows, which has none, empty. Throws
// ForeignPlace, naming the prefix.
std::filesystem::path EnsureOwnPrefix();

}  // namespace kelunord::platform
