// A member of the clients' group against the real monitor's prefix, laid out
// as the system service's earlier units left it (prefix 0770, owned by the
// monitor and the group): the group may write the watch directory and nothing
// else of the monitor's, and whatever another user owns in the monitor's
// places is moved aside (its private folders) or refused at start (what it
// loads), never used.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "http_test_client.h"
#include "settings/token_digest.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kMember = 65534;   // the attacker: nobody, in the clients' group
constexpr gid_t kClients = 65533;  // the clients' group

// Runs `op` as a member of the clients' group; true when it succeeded.
bool AsGroupMember(const std::function<bool()>& op) {
  const pid_t pid = fork();
  if (pid == 0) {
    const gid_t groups[] = {kClients};
    if (setgroups(1, groups) != 0 || setgid(kMember) != 0 || setuid(kMember) != 0) _exit(2);
    _exit(op() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Renamed(const fs::path& from, const fs::path& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool Written(const fs::path& file, const std::string& bytes) {
  FILE* f = fopen(file.c_str(), "w");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

void GiveToMember(const fs::path& p) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
    ASSERT_EQ(lchown(it->path().c_str(), kMember, kClients), 0);
  ASSERT_EQ(lchown(p.c_str(), kMember, kClients), 0);
}

// A key store line that answers the next "venda-0001" as done, unrun.
std::string PlantedKey() {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  return nlohmann::json{{"key", "venda-0001"}, {"body", settings::Sha256Hex(nlohmann::json{{"number", 45}}.dump())},
                        {"number", 45}, {"created", now}, {"state", "done"}, {"code", 200}, {"reply", "{}"}}
             .dump() +
         "\n";
}

class PrefixAttack : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the attacker runs as another user";
    Fresh();
  }
  // A prefix laid out as the earlier units left it: open to the group.
  void Fresh() {
    prefix_.reset();
    prefix_ = std::make_unique<TestPrefix>();
    port_ = FreeLoopbackPort();
    WriteHttpSettings(*prefix_, port_);
    for (const fs::path& p : {prefix_->root(), prefix_->driveC()}) {
      ASSERT_EQ(chown(p.c_str(), 0, kClients), 0);
      ASSERT_EQ(chmod(p.c_str(), 0770), 0);
    }
  }
  // As the system unit starts it: its umask, HTTP on.
  std::unique_ptr<MonitorProcess> Start() {
    const mode_t mask = umask(027);
    auto monitor = std::make_unique<MonitorProcess>(*prefix_);
    umask(mask);
    return monitor;
  }
  // A keyed request runs on the printer (it is not replayed from a planted key).
  void ExpectRunsForReal() {
    auto monitor = Start();
    ASSERT_TRUE(monitor->WaitReady()) << monitor->Stderr();
    httplib::Client client("127.0.0.1", port_);
    // The journal may hold an earlier run's lines: ready once it answers.
    for (int i = 0; i < 100 && !client.Get("/v1/status"); ++i) std::this_thread::sleep_for(100ms);
    const auto before = prefix_->JournalLines().size();
    const HttpReply reply = PostRequest(client, {{"number", 45}}, "venda-0001");
    EXPECT_EQ(reply.code, 200) << reply.text;
    EXPECT_FALSE(reply.replayed);
    EXPECT_GT(prefix_->JournalLines().size(), before) << "nothing reached the printer";
    EXPECT_EQ(monitor->Stop(), 0);
  }

  std::unique_ptr<TestPrefix> prefix_;
  int port_ = 0;
};

// What a group member tries once the monitor has run on the prefix: every
// try fails, the watch directory stays the group's, and the next keyed
// request runs on the printer.
TEST_F(PrefixAttack, TheGroupWritesNothingOfTheMonitorsButTheWatchDirectory) {
  {
    auto monitor = Start();
    ASSERT_TRUE(monitor->WaitReady()) << monitor->Stderr();
    httplib::Client client("127.0.0.1", port_);
    EXPECT_EQ(PostRequest(client, {{"number", 45}}, "venda-0000").code, 200);  // the key store is there
    EXPECT_EQ(monitor->Stop(), 0);
  }
  const fs::path root = prefix_->root(), drive = prefix_->driveC(), keys = root / "http-keys";
  const struct {
    const char* name;
    std::function<bool()> attack;
  } rows[] = {
      {"moves the key store aside and plants its own keys.log",
       [&] {
         return Renamed(keys, root / "http-keys.velha") && fs::create_directory(keys) &&
                Written(keys / "keys.log", PlantedKey());
       }},
      {"renames its own settings (open to every origin) over the monitor's",
       [&] {
         return Written(drive / "meu.reg",
                        "Windows Registry Editor Version 5.00\r\n\r\n"
                        "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n\"HttpOrigins\"=\"*\"\r\n") &&
                Renamed(drive / "meu.reg", root / "system.reg");
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(AsGroupMember(row.attack));
  }
  EXPECT_TRUE(AsGroupMember([&] { return Written(drive / "Zarovi32.cmd", "45|"); }))
      << "the watch directory must stay the group's";
  fs::remove(drive / "Zarovi32.cmd");
  ExpectRunsForReal();
}

// What another user left in the monitor's places (planted while the prefix
// was open to the group): a private folder is moved aside and made anew, what
// the monitor loads is refused at start with a message naming it.
TEST_F(PrefixAttack, AnotherUsersObjectInTheMonitorsPlaceIsMovedAsideOrRefused) {
  const struct {
    const char* name;
    std::function<void(const TestPrefix&)> plant;
    const char* refusal;  // at start, on standard error; nullptr: the monitor serves
  } rows[] = {
      {"the key store, with a key planted as done",
       [](const TestPrefix& p) {
         fs::create_directory(p.root() / "http-keys");
         WriteFile(p.root() / "http-keys" / "keys.log", PlantedKey());
         GiveToMember(p.root() / "http-keys");
       },
       nullptr},
      {"a keys.log in the monitor's own key store",
       [](const TestPrefix& p) {
         fs::create_directory(p.root() / "http-keys");
         WriteFile(p.root() / "http-keys" / "keys.log", PlantedKey());
         GiveToMember(p.root() / "http-keys" / "keys.log");
       },
       nullptr},
      {"the settings, open to every origin",
       [&](const TestPrefix& p) {
         WriteHttpSettings(p, port_, "\"HttpOrigins\"=\"*\"\r\n");
         GiveToMember(p.root() / "system.reg");
       },
       "system.reg pertence a outro usuário"},
      {"the driver INI file's folder, swapped in the clients' drive",
       [](const TestPrefix& p) {
         fs::rename(p.driveC() / "windows", p.driveC() / "windows.velha");
         fs::create_directories(p.driveC() / "windows" / "system32");
         WriteFile(p.iniPath(), "[simulador]\r\nJournal=" + (p.root() / "system.reg").string() + "\r\n");
         GiveToMember(p.driveC() / "windows");
       },
       "windows, que pertence a outro usuário"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    row.plant(*prefix_);
    const fs::path root = prefix_->root();
    const std::string settingsBefore = ReadFile(root / "system.reg");
    if (!row.refusal) {
      ExpectRunsForReal();
      struct stat st {};
      ASSERT_EQ(lstat((root / "http-keys").c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, 0u) << "the key store is still another user's";
      continue;
    }
    auto monitor = Start();
    EXPECT_EQ(monitor->Wait(10s), 1);
    EXPECT_NE(monitor->Stderr().find(row.refusal), std::string::npos) << monitor->Stderr();
    EXPECT_EQ(ReadFile(root / "system.reg"), settingsBefore);
  }
}

}  // namespace
}  // namespace kelunord::testing
