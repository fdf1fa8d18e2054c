#pragma once
// The exit statuses of kelunord-monitor, as its manual page lists them.

namespace kelunord::app {

inline constexpr int kExitDone = 0;
// The printer's port did not open, another monitor serves the watch
// directory, or another failure.
inline constexpr int kExitFailure = 1;
// A bad command line or setting (--set refused it; HttpBind off loopback
// without a token at start).
inline constexpr int kExitBadSettings = 2;
// The watch directory is not there and could not be made.
inline constexpr int kExitNoWatchDirectory = 3;
// The HTTP interface could not listen on HttpBind:HttpPort (in use, not allowed).
inline constexpr int kExitHttpPort = 4;
// The settings could not be read, or hold a value out of range: nothing is
// served on defaults in their place (headless, --settings and --set alike).
inline constexpr int kExitSettingsRefused = 5;
// The driver library could not be loaded (not there, or not a driver).
inline constexpr int kExitNoDriver = 6;

}  // namespace kelunord::app
