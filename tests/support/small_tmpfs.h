#pragma once
// A small tmpfs mounted on a fresh directory, to see what a full disk does.
// Mounting needs root (CI runs as root); elsewhere Unavailable() says why.
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace kelunord::testing {

class SmallTmpfs {
 public:
  explicit SmallTmpfs(size_t bytes);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  // Empty when mounted; otherwise the reason it is not.
  const std::string& Unavailable() const { return unavailable_; }
  const std::filesystem::path& path() const { return dir_.path(); }
  // Fills every free byte with a file "filler" (until ENOSPC).
  void Fill() const;
  // Removes the filler again.
  void Free() const;

 private:
  TempDir dir_;
  std::string unavailable_;
};

}  // namespace kelunord::testing
