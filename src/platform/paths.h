#pragma once
// Where the Windows machine the program was made for lives on this host.
// Windows-style paths ("C:\a\b", doubled separators included) map into the
// prefix; every place that touches a file goes through ToHostPath.
#include <filesystem>
#include <string>

namespace kelunord::platform {

// The prefix directory that stands for the Windows machine: KELUNORD_PREFIX,
// else $XDG_DATA_HOME/kelunord-monitor (~/.local/share/kelunord-monitor).
// On Windows: empty (paths are used as they are). Created on first use.
std::filesystem::path PrefixDir();

// The prefix when KELUNORD_PREFIX is not set (not created here).
std::filesystem::path DefaultPrefixDir();

// Where the program keeps the machine's own data (the HTTP key store): the
// prefix on Linux; %ProgramData%\Kelunord\VuvAvirer on Windows (not created
// here).
std::filesystem::path MachineDataDir();

// Maps a path as the program forms it to a path of this host. On Windows its
// bytes are in the ANSI code page, read as the system's own file calls read
// them, so that the path names the file the monitor names with those bytes.
std::filesystem::path ToHostPath(const std::string& path);
// A host path back in the bytes that the file services here take (their
// std::string paths): on Windows in the ANSI code page again (a path's own
// narrow text is UTF-8 there, which names another file); elsewhere as it is.
std::string HostPathBytes(const std::filesystem::path& path);
// The same host path as UTF-8 text, for messages (the path is the machine's text).
std::string HostPathText(const std::string& path);
// The inverse, for a folder as this host names it (a folder browser's answer):
// inside a drive of the prefix, "X:\a\b" (the drive's root "X:\"), as the
// program writes such paths; any other path stays as it is. On Windows:
// unchanged.
std::string FromHostPath(const std::string& hostPath);

// The directory of the running executable.
std::filesystem::path ExecutableDir();

// Where the program keeps its activity log: beside the executable on Windows;
// the prefix on Linux, since an installed program's directory is not writable.
std::filesystem::path ActivityLogDir();

// The full path of the running executable, as the Run key stores it.
std::string ExecutablePath();

// The Windows system directory, without trailing backslash ("C:\windows\system32"
// on the prefix), as GetSystemDirectory returns it.
std::string SystemDirectory();

}  // namespace kelunord::platform
