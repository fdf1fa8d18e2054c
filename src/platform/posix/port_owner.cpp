/*
 * Names the program listening on a TCP port by joining two views of /proc. The socket tables give
 * the inodes of listening sockets on that port, then the descriptor links of each process are
 * searched for one of them. The first match in directory order is reported with its PID; the
 * result is empty when nothing matches or the owner's descriptors cannot be read.
 */
#include "platform/port_owner.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace kelunord::platform {
namespace {

constexpr const char* kListenState = "0A";

// The socket inodes listening on the port, from /proc/net/tcp and tcp6.
std::set<std::string> ListeningInodes(uint16_t port) {
  std::set<std::string> inodes;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
        continue;
      const size_t colon = local.rfind(':');
      if (state != kListenState || colon == std::string::npos) continue;
      // The port is hexadecimal after the last colon: "0100007F:1F90" gives 8080.
      if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port && inode != "0") inodes.insert(inode);
    }
  }
  return inodes;
}

}  // namespace

std::string ListeningProgram(uint16_t port) {
  const std::set<std::string> inodes = ListeningInodes(port);
  if (inodes.empty()) return {};
  DIR* proc = opendir("/proc");
  if (!proc) return {};
  std::string found;
  while (dirent* process = readdir(proc)) {
    const std::string pid = process->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string fdDir = "/proc/" + pid + "/fd";
    DIR* fds = opendir(fdDir.c_str());  // another user's: not readable, not told
    if (!fds) continue;
    while (dirent* fd = readdir(fds)) {
      char target[64];
      // readlink adds no terminating zero, so the string below is built from the returned length.
      const ssize_t n = readlink((fdDir + "/" + fd->d_name).c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      const std::string link(target, static_cast<size_t>(n));
      // "socket:[12345]" has 14 characters, so 5 are taken from position 8, giving "12345" to
      // compare with the table's inode text.
      if (link.rfind("socket:[", 0) != 0 || !inodes.count(link.substr(8, link.size() - 9))) continue;
      std::string name;
      std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
      found = (name.empty() ? std::string("?") : name) + " (PID " + pid + ")";
      break;
    }
    closedir(fds);
    if (!found.empty()) break;
  }
  closedir(proc);
  return found;
}

}  // namespace kelunord::platform
