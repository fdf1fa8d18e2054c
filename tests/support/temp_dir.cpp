/*
 * Gives each test a directory of its own and reads or writes whole files in one call. The
 * constructor picks a random name, and the destructor removes the tree without throwing.
 */
#include "temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace kelunord::testing {

TempDir::TempDir() {
  // create_directory is false for a name that exists: the new one is ours alone.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path p = base / ("kelunord-test-" + std::to_string(random() % 1000000000));
    // A name already taken leads to another try, up to 100; other failures throw at once.
    if (std::filesystem::create_directory(p)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory in " + base.string());
}

TempDir::~TempDir() {
  // ec ends the walk, while ignored keeps one refused permission change from stopping it.
  std::error_code ec, ignored;
  // A test may have taken away its own access; the owner needs it back to list and empty the
  // directory.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  // Windows refuses to delete a read-only file.
  for (std::filesystem::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                 ignored);
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& p) {
  // Binary mode keeps line ends as they are on disk.
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + p.string());
  out << bytes;
}

}  // namespace kelunord::testing
