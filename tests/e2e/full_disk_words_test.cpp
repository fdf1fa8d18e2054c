// A full disk where the monitor answers, against the real program: the
// activity log line and the HTTP answer say "disco cheio", not only the
// driver's standard error.
#include <gtest/gtest.h>

#include <thread>

#include "http_test_client.h"
#include "monitor_process.h"
#include "small_tmpfs.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The activity log wherever this build keeps it (beside the program, or in the prefix).
std::string LogText(const TestPrefix& prefix) {
  std::string text;
  for (const fs::path& p : {BuiltProgram("KelunordMonitor.log"), prefix.root() / "KelunordMonitor.log"})
    if (fs::exists(p)) text += ReadFile(p);
  return text;
}

TEST(FullDiskWords, TheLogAndTheHttpAnswerSayTheDiskIsFull) {
  fs::remove(BuiltProgram("KelunordMonitor.log"));
  TestPrefix prefix;
  SmallTmpfs disk(256 * 1024);
  if (!disk.Unavailable().empty()) GTEST_SKIP() << disk.Unavailable();
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port, "\"Path\"=\"" + disk.path().string() + "\"\r\n\"ArqLog\"=dword:00000001\r\n");
  prefix.SetIni("sistema", "Path", disk.path().string());  // where the driver writes its return files
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(10s);
  disk.Fill();

  // Over HTTP the driver cannot write the return file of a query.
  const HttpReply reply = PostRequest(client, {{"number", 55}});
  ASSERT_TRUE(reply.body.is_object()) << reply.text;
  EXPECT_NE(reply.body.value("return_error", "").find("disco cheio"), std::string::npos) << reply.text;

  // A command file: no room for Status.txt.
  WriteFile(disk.path() / "Zarovi32.cmd.client", "45|");  // fits in the last bytes of a page, or fails below
  fs::rename(disk.path() / "Zarovi32.cmd.client", disk.path() / "Zarovi32.cmd");
  bool said = false;
  for (auto end = std::chrono::steady_clock::now() + 30s; !said && std::chrono::steady_clock::now() < end;) {
    said = LogText(prefix).find("Erro ao gravar arquivo ...: COD005 - disco cheio") != std::string::npos;
    if (!said) std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(said) << LogText(prefix);
  disk.Free();
  fs::remove(BuiltProgram("KelunordMonitor.log"));
}

}  // namespace
}  // namespace kelunord::testing
