#pragma once
// What a process benchmark measures with: a client of the watch directory,
// the machine's description, percentiles.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kelunord::bench {

// A client of the watch directory: writes a request under a temporary name,
// renames it to Zarovi32.cmd and waits for Status.txt, woken by inotify.
class Client {
 public:
  explicit Client(const std::filesystem::path& dir);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  // One request; its round trip, or a negative duration on timeout.
  std::chrono::nanoseconds Request(const std::string& text, std::chrono::milliseconds timeout);

 private:
  std::filesystem::path dir_;
  int fd_ = -1;
};

// "Intel ... , 2 cores, Linux 6.1, ext4" for the report's header.
std::string MachineText(const std::filesystem::path& dir);

// Percentile (0..100) of sorted samples, in milliseconds.
double PercentileMs(const std::vector<std::chrono::nanoseconds>& sorted, double p);

}  // namespace kelunord::bench
