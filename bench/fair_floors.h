#pragma once
// The floors the monitor is measured against: each does only the work its
// transport cannot avoid, with the same pieces the monitor uses, in a process
// of its own on a prefix of its own (its own virtual printer):
//  - files: an inotify loop that reads Zarovi32.cmd, removes it, calls the
//    driver (request 61 and its status query) and publishes Status.txt by a
//    rename;
//  - HTTP: the same server library (Boost.Beast on Asio, one thread) and, for
//    every POST, the same request 61 with its status query called directly on
//    that thread, the return file named, read back and removed, the same JSON;
//  - keyed HTTP: the same plus one line appended to a log and fdatasync'ed
//    before the call.
#include <filesystem>

namespace kelunord::bench {

// Each serves until the process ends; the driver is loaded from beside the
// benchmark, on the prefix KELUNORD_PREFIX names.
void ServeFileFloor(const std::filesystem::path& watchDir);
void ServeHttpFloor(int port, const std::filesystem::path& keyLog);  // keyLog empty: unkeyed

}  // namespace kelunord::bench
