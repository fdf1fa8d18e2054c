#pragma once
// The file exchange with the monitor: one request through the watch
// directory, taking turns with every other client through Zarovi32.lock.
#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace kelunord::send {

// The lock file that clients of one watch directory take in turn, from
// before their request appears until they have read its reply.
inline constexpr const char* kDirectoryLockFile = "Zarovi32.lock";

struct FileRequest {
  std::filesystem::path dir;  // the watch directory, a host path
  std::string bytes;          // the command file's content
  bool legacy = false;        // Rerivu.cmd and the legacy retorno.txt
  std::chrono::steady_clock::time_point deadline;
  int timeoutMs = 0;          // for messages
};

// Sends the request and prints the reply line and the return file to out;
// messages go to err. Returns the exit status (send_request.h).
int SendThroughDirectory(const FileRequest& request, std::ostream& out, std::ostream& err);

}  // namespace kelunord::send
