// The bridge on any command file, current or legacy (with the legacy
// translation and the return-file rewrite), against a driver that records
// every call: one job cycle never crashes, and the command file is taken.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "bridge/UnitComandos.h"
#include "recording_driver.h"

namespace {

namespace fs = std::filesystem;

const fs::path& WatchDir() {
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "kelunord-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) abort();
    return fs::path(tmpl);
  }();
  return dir;
}

void Write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelunord;
  FuzzedDataProvider in(data, size);
  const bool legacy = in.ConsumeBool();
  const bool fails = in.ConsumeBool();
  const bool extended = in.ConsumeBool();
  const std::string request = in.ConsumeRandomLengthString(4096);
  const std::string returnTmp = in.ConsumeRemainingBytesAsString();

  const fs::path& dir = WatchDir();
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  const fs::path command = dir / (legacy ? bridge::kLegacyCommandFile : bridge::kCurrentCommandFile);
  Write(command, request);
  Write(dir / "retorno.tmp", returnTmp);

  testing::RecordingDriver driver;
  driver.defaultResult = fails ? 0 : 1;
  bridge::CommandBridge b(driver.Api(), bridge::ActivityLog((dir / "monitor.log").string()));
  b.Flags().logEnabled = true;
  b.Flags().extendedStatus = extended;
  b.ProcessCommandFiles(dir.string());
  if (fs::exists(command)) abort();  // a readable, writable command file is always taken
  return 0;
}
