#pragma once
// Before the monitor serves: its prefix and what it loads from there are its
// own, not something a client of the group put in place.

namespace kelunord::app {

// The prefix made the monitor's own (platform::EnsureOwnPrefix); the settings
// file, the driver INI file with the folders on its way down from its drive
// (the drive itself is the clients' and may be theirs to write), and the
// activity log refused when another user owns or could have replaced them
// (this user's own ones that others may write are closed to them instead);
// with HTTP on, the key store's folder made the monitor's own (a foreign one,
// or foreign entries in it, moved aside). Throws platform::ForeignPlace with a Portuguese text naming
// the place.
void SecureMonitorPlaces();

}  // namespace kelunord::app
