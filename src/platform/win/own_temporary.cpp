/*
 * Creates uniquely named temporary files next to a given path and recognises such names later.
 * Both directions share one prefix and one alphabet, so a change to the name pattern must be made
 * in the creator and in the check together, or leftovers would no longer be found.
 */
#include "platform/win/own_temporary.h"

#include <random>

namespace kelunord::platform::win {
namespace {

constexpr char kPrefix[] = ".kelunord-";
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Keeps the trailing separator so a name can be appended directly: "C:\pdv\a.txt" gives "C:\pdv\",
// and a bare "a.txt" gives ".\".
std::string DirectoryPart(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".\\") : path.substr(0, slash + 1);
}

}  // namespace

HANDLE CreateOwnTemporary(const std::string& beside, std::string& name) {
  static thread_local std::mt19937 random(std::random_device{}() ^ GetCurrentProcessId());
  const std::string dir = DirectoryPart(beside);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = dir + kPrefix;
    // The minus one leaves out the terminating zero of kLetters, which would otherwise end up in a
    // name.
    for (int i = 0; i < 6; ++i) candidate += kLetters[random() % (sizeof kLetters - 1)];
    // CREATE_NEW tests and creates in one step, so a name that is already taken makes the call
    // fail and never opens somebody else's file.
    HANDLE h = CreateFileA(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      name = candidate;
      return h;
    }
    // Only a name collision is worth another draw; other errors would repeat.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

bool IsOwnTemporaryName(const std::string& fileName) {
  const size_t prefix = sizeof kPrefix - 1;
  if (fileName.size() != prefix + 6 || fileName.compare(0, prefix, kPrefix) != 0) return false;
  for (size_t i = prefix; i < fileName.size(); ++i) {
    char c = fileName[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace kelunord::platform::win
