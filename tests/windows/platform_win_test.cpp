// The Win32 platform layer: sharing modes of the command file, deletion,
// replies replaced whole, modification times, profile files, paths and the
// driver library loader.
#include <functional>
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#undef WriteProfileString

#include <thread>

#include "driver/UnitDeclaracoes.h"
#include "platform/own_file.h"
#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/private_dir.h"
#include "platform/publish.h"
#include "platform/reserved_file.h"
#include "temp_dir.h"

namespace kelunord::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A handle a client holds on a file.
struct Held {
  HANDLE h;
  Held(const fs::path& p, DWORD access, DWORD share)
      : h(CreateFileA(p.string().c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Held() { Close(); }
  void Close() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
  }
};

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WinFiles, CommandFileOpensOnlyWhenNoClientWritesAndDeletesOnlyWhenNobodyHoldsIt) {
  const struct {
    const char* client;
    DWORD access, share;
    bool readable, deletable;
  } cases[] = {
      {"writing, sharing reads", GENERIC_WRITE, FILE_SHARE_READ, false, false},
      {"writing, sharing everything", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false,
       true},
      {"reading", GENERIC_READ, FILE_SHARE_READ, true, false},
      {"reading, sharing deletion", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.client);
    TempDir dir;
    const fs::path cmd = dir.path() / "Zarovi32.cmd";
    WriteFile(cmd, "45|");
    Held client(cmd, c.access, c.share);
    ASSERT_NE(client.h, INVALID_HANDLE_VALUE);
    if (c.readable) {
      EXPECT_EQ(ReadFileShared(cmd.string(), 1 << 20).bytes, "45|");
    } else {
      EXPECT_THROW(ReadFileShared(cmd.string(), 1 << 20), FileOpenError);
    }
    EXPECT_EQ(DeleteFileAt(cmd.string()), c.deletable);
    client.Close();
    if (!c.deletable) {
      EXPECT_EQ(ReadFileShared(cmd.string(), 1 << 20).bytes, "45|");  // once the client let go
      EXPECT_TRUE(DeleteFileAt(cmd.string()));
    }
    EXPECT_FALSE(FileExists(cmd.string()));
  }
}

TEST(WinFiles, CommandFilesAreReadOnlyWhenOrdinaryAndWithinTheBound) {
  TempDir dir, outside;
  const fs::path cmd = dir.path() / "Zarovi32.cmd", target = outside.path() / "alvo.txt";
  WriteFile(target, "45|");
  WriteFile(cmd, std::string(17, 'x'));
  EXPECT_THROW(ReadFileShared(cmd.string(), 16), FileTooLarge);
  EXPECT_THROW(ReadRegularFile(cmd.string(), 16), FileTooLarge);
  EXPECT_EQ(ReadFileShared(cmd.string(), 17).bytes, std::string(17, 'x'));
  fs::remove(cmd);
  fs::create_directory(cmd);
  EXPECT_THROW(ReadFileShared(cmd.string(), 16), FileOpenError);
  fs::remove(cmd);
  // A symlink a client put in the command file's place is never read through.
  if (CreateSymbolicLinkA(cmd.string().c_str(), target.string().c_str(), 0)) {
    EXPECT_FALSE(FileExists(cmd.string()));
    EXPECT_THROW(ReadFileShared(cmd.string(), 16), FileOpenError);
    EXPECT_THROW(ReadRegularFile(cmd.string(), 16), FileOpenError);
  }
}

// The monitor removes a request only while it is the file it read; one that
// another client put under the name since stays, and so does a read-only one.
TEST(WinFiles, ARequestIsTakenOnlyWhileItIsTheFileRead) {
  TempDir dir;
  const fs::path cmd = dir.path() / "Zarovi32.cmd";
  WriteFile(cmd, "45|");
  SharedRead read = ReadFileShared(cmd.string(), 64);
  // Its client takes it back (moved aside, then removed) and another client
  // puts a new request under the name.
  fs::rename(cmd, dir.path() / "devolvido");
  WriteFile(cmd, "61|");
  fs::remove(dir.path() / "devolvido");
  EXPECT_FALSE(TakeFileRead(cmd.string(), read));
  EXPECT_EQ(ReadFile(cmd), "61|");
  read = ReadFileShared(cmd.string(), 64);
  SetFileAttributesA(cmd.string().c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(TakeFileRead(cmd.string(), read));
  SetFileAttributesA(cmd.string().c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(TakeFileRead(cmd.string(), read));
  read = SharedRead{};  // the file read goes with the last handle on it
  EXPECT_TRUE(Entries(dir.path()).empty()) << "nothing left aside";
}

TEST(WinFiles, ReservedReplyAppearsWholeOrNotAtAll) {
  TempDir dir;
  const fs::path reply = dir.path() / "Status.txt";
  { ReservedFile unused(reply.string(), 64); }
  EXPECT_TRUE(Entries(dir.path()).empty());  // a room never used leaves nothing behind
  WriteFile(reply, "old\r\n");
  ReservedFile slot(reply.string(), 64);
  slot.Publish("6,0,0\r\n");
  EXPECT_EQ(ReadFile(reply), "6,0,0\r\n");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"Status.txt"});
  // A client that sees the reply while the rename that put it there still
  // holds it (a handle with delete access) reads it all the same.
  HANDLE renaming = CreateFileA(reply.string().c_str(), DELETE | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(renaming, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadRegularFile(reply.string(), 64), "6,0,0\r\n");
  CloseHandle(renaming);
}

// A file read back from where other users write: only an ordinary file of
// this process's owner with a single name, within the bound; a reparse point
// is judged itself, never followed. Rows whose entry this machine cannot make
// (a symbolic link without the privilege, another owner) are left out.
TEST(WinOwnFile, OnlyAnOrdinarySingleNamedFileOfThisUser) {
  TempDir dir, outside;
  const fs::path alvo = outside.path() / "alvo";
  WriteFile(alvo, "segredo");
  const fs::path entry = dir.path() / "RetornoHttp.txt";
  const std::string e = entry.string();
  enum Outcome { kRead, kMissing, kNotRegular, kRefused, kNotOwn, kTooLarge };
  const struct {
    const char* name;
    std::function<bool()> plant;  // false: this machine cannot make it
    Outcome outcome;
  } cases[] = {
      {"own file at the bound", [&] { WriteFile(entry, "0001,2\r\n"); return true; }, kRead},
      {"missing", [] { return true; }, kMissing},
      {"one byte over the bound", [&] { WriteFile(entry, std::string(9, 'x')); return true; }, kTooLarge},
      {"directory", [&] { return fs::create_directory(entry); }, kNotRegular},
      // (Wine cannot open the link itself and answers "not found": refused all the same.)
      {"symbolic link to an own file",
       [&] { return CreateSymbolicLinkA(e.c_str(), alvo.string().c_str(), 0) != 0; }, kRefused},
      {"second name of another file", [&] { return CreateHardLinkA(e.c_str(), alvo.string().c_str(), nullptr) != 0; },
       kNotOwn},
      {"another owner's file",
       [&] {
         WriteFile(entry, "x");
         PSID users = nullptr;
         ConvertStringSidToSidA("S-1-5-32-545", &users);
         const DWORD set = SetNamedSecurityInfoA(const_cast<char*>(e.c_str()), SE_FILE_OBJECT,
                                                 OWNER_SECURITY_INFORMATION, users, nullptr, nullptr, nullptr);
         // Wine takes the change and keeps the old owner: the row is left out there.
         PSID owner = nullptr;
         PSECURITY_DESCRIPTOR sd = nullptr;
         const bool given = set == ERROR_SUCCESS &&
                            GetNamedSecurityInfoA(e.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                                  nullptr, nullptr, nullptr, &sd) == ERROR_SUCCESS &&
                            owner && EqualSid(owner, users);
         if (sd) LocalFree(sd);
         LocalFree(users);
         return given;
       },
       kNotOwn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove_all(entry, ec);
    if (!c.plant()) continue;
    auto read = [&] { return ReadOwnFile(e, 8); };
    switch (c.outcome) {
      case kRead: EXPECT_EQ(read(), "0001,2\r\n"); break;
      case kMissing: EXPECT_THROW(read(), FileOpenError); break;
      case kNotRegular: EXPECT_THROW(read(), FileNotRegular); break;
      case kRefused: EXPECT_THROW(read(), FileOpenError); break;
      case kNotOwn: EXPECT_THROW(read(), NotOwnFile); break;
      case kTooLarge: EXPECT_THROW(read(), FileTooLarge); break;
    }
  }
  EXPECT_EQ(ReadFile(alvo), "segredo");
}

// The monitor's private folder: made with an access list of its own (nothing
// inherited from the folder above; only the user and SYSTEM may write, add,
// delete or change it), taken again on the next start, and made anew when a
// file stands in its place (the file moved aside). (Wine shows other users'
// read access as the folder's Unix mode allows it; Windows keeps to the list.)
TEST(WinPrivateDir, OwnAccessListAndNothingElseInItsPlace) {
  TempDir base;
  const fs::path dir = base.path() / "privada";
  constexpr DWORD kChanges = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES |
                             FILE_WRITE_EA | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
  PSID system = nullptr;
  ConvertStringSidToSidA("S-1-5-18", &system);
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start ? "existing" : "new");
    EnsureOwnPrivateDir(dir);
    EXPECT_TRUE(fs::is_directory(dir));
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoA(dir.string().c_str(), SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &dacl,
                                    nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    for (WORD i = 0; i < dacl->AceCount; ++i) {
      ACE_HEADER* ace = nullptr;
      ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
      EXPECT_FALSE(ace->AceFlags & INHERITED_ACE);
      if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
      const auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
      PSID sid = const_cast<DWORD*>(&allowed->SidStart);
      if (!EqualSid(sid, owner) && !EqualSid(sid, system)) {
        EXPECT_EQ(allowed->Mask & kChanges, 0u);
      }
    }
    LocalFree(sd);
  }
  LocalFree(system);
  // A file in its place is moved aside, and the folder made.
  WriteFile(base.path() / "arquivo", "x");
  EnsureOwnPrivateDir(base.path() / "arquivo");
  EXPECT_TRUE(fs::is_directory(base.path() / "arquivo"));
  size_t aside = 0;
  for (const auto& e : fs::directory_iterator(base.path()))
    aside += e.path().filename().string().rfind("arquivo.alheio-", 0) == 0 && fs::is_regular_file(e.path());
  EXPECT_EQ(aside, 1u);
}

TEST(WinFiles, ReadOnlyMissingAndDirectoryEntriesAreNotDeletedOrCountedAsFiles) {
  TempDir dir;
  const fs::path ro = dir.path() / "Zarovi32.cmd";
  WriteFile(ro, "45|");
  ASSERT_TRUE(SetFileAttributesA(ro.string().c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileAt(ro.string()));
  EXPECT_EQ(ReadFileShared(ro.string(), 1 << 20).bytes, "45|");
  EXPECT_FALSE(DeleteFileAt((dir.path() / "missing.cmd").string()));
  fs::create_directory(dir.path() / "Rerivu.cmd");
  EXPECT_TRUE(FileExists(ro.string()));
  EXPECT_TRUE(FileExists((dir.path() / "ZAROVI32.CMD").string()));  // the file system ignores case
  EXPECT_FALSE(FileExists((dir.path() / "Rerivu.cmd").string()));
  EXPECT_FALSE(FileExists((dir.path() / "missing.cmd").string()));
  SetFileAttributesA(ro.string().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WinFiles, ReplyReplacesTheOldOneWholeOnceClientsLetGoOfIt) {
  TempDir dir;
  const fs::path reply = dir.path() / "Status.txt";
  WriteFileReplacing(reply.string(), "first\r\n");  // created
  EXPECT_EQ(ReadFile(reply), "first\r\n");
  // A client reading the old reply keeps it from being replaced, whatever it
  // shares; it lets go a moment later, and the replacement waits for that.
  const DWORD shares[] = {FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
  for (DWORD share : shares) {
    SCOPED_TRACE(share);
    auto reader = std::make_unique<Held>(reply, GENERIC_READ, share);
    ASSERT_NE(reader->h, INVALID_HANDLE_VALUE);
    std::thread release([&] {
      Sleep(100);
      reader->Close();
    });
    const std::string text = "reply " + std::to_string(share) + "\r\n";
    EXPECT_NO_THROW(WriteFileReplacing(reply.string(), text));
    release.join();
    EXPECT_EQ(ReadFile(reply), text);
  }
  const std::string before = ReadFile(reply);
  {
    Held reader(reply, GENERIC_READ, FILE_SHARE_READ);  // never lets go
    EXPECT_THROW(WriteFileReplacing(reply.string(), "never\r\n"), FileIoError);
  }
  EXPECT_EQ(ReadFile(reply), before);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"Status.txt"});  // no temporary file left behind
  EXPECT_THROW(WriteFileReplacing((dir.path() / "missing" / "Status.txt").string(), "x"), FileOpenError);
}

TEST(WinFiles, AppendCreatesThenAppends) {
  TempDir dir;
  const fs::path log = dir.path() / "KelunordMonitor.log";
  AppendToFile(log.string(), "a\r\n");
  AppendToFile(log.string(), "b\r\n");
  EXPECT_EQ(ReadFile(log), "a\r\nb\r\n");
  EXPECT_EQ(ReadFileBytes(log.string()), "a\r\nb\r\n");
  EXPECT_THROW(ReadFileBytes((dir.path() / "missing").string()), FileOpenError);
}

TEST(WinFiles, ModificationTimeIsLocalAtTwoSecondPrecision) {
  const struct {
    SYSTEMTIME local;
    const char* text;
  } cases[] = {
      {{2024, 3, 0, 5, 7, 8, 9, 500}, "05/03/2024 07:08:08"},
      {{2023, 12, 0, 31, 23, 59, 58, 0}, "31/12/2023 23:59:58"},
      {{2025, 1, 0, 1, 0, 0, 1, 0}, "01/01/2025 00:00:00"},
  };
  TempDir dir;
  const fs::path cmd = dir.path() / "Zarovi32.cmd";
  WriteFile(cmd, "45|");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FILETIME local{}, utc{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.local, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    {
      Held h(cmd, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ);
      ASSERT_TRUE(SetFileTime(h.h, nullptr, nullptr, &utc));
    }
    EXPECT_EQ(FileModifiedText(cmd.string()), c.text);
  }
  EXPECT_EQ(FileModifiedText((dir.path() / "missing").string()), "");
}

TEST(WinProfile, WritesAndReadsKeysThroughTheProfileCalls) {
  TempDir dir;
  const std::string ini = (dir.path() / "zarovi32.ini").string();
  EXPECT_EQ(ReadProfileString(ini, "sistema", "retorno"), std::nullopt);  // no file
  WriteProfileString(ini, "sistema", "retorno", "1");
  WriteProfileString(ini, "sistema", "Path", "C:\\Pdv\\");
  WriteProfileString(ini, "sistema", "Porta", "");
  WriteProfileString(ini, "SISTEMA", "RETORNO", "0");  // same key, any case
  const struct {
    const char* key;
    std::optional<std::string> value;
  } cases[] = {{"retorno", "0"}, {"Path", "C:\\Pdv\\"}, {"Porta", ""}, {"ConfigRede", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ReadProfileString(ini, "sistema", c.key), c.value);
  }
  const std::string text = ReadFile(ini);
  EXPECT_NE(text.find("[sistema]"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=C:\\Pdv\\"), std::string::npos) << text;
  EXPECT_THROW(WriteProfileString(ini, "sistema", "Path", "C:\\\r\n[x]"), IniWriteError);
  EXPECT_EQ(ReadProfileString(ini, "sistema", "Path"), "C:\\Pdv\\");
}

// A read-only INI refuses the write and keeps its content and attribute.
TEST(WinProfile, ReadOnlyFileRaisesAndStaysAsItWas) {
  TempDir dir;
  const std::string ini = (dir.path() / "zarovi32.ini").string();
  WriteProfileString(ini, "sistema", "retorno", "0");
  const std::string before = ReadFile(ini);
  ASSERT_TRUE(SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_THROW(WriteProfileString(ini, "sistema", "retorno", "1"), IniWriteError);
  EXPECT_EQ(ReadFile(ini), before);
  EXPECT_EQ(GetFileAttributesA(ini.c_str()) & FILE_ATTRIBUTE_READONLY, DWORD{FILE_ATTRIBUTE_READONLY});
  SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WinPaths, AreTheMachinesOwn) {
  char sys[MAX_PATH] = {};
  GetSystemDirectoryA(sys, MAX_PATH);
  EXPECT_EQ(SystemDirectory(), sys);
  EXPECT_NE(SystemDirectory().back(), '\\');
  const std::string exe = ExecutablePath();
  EXPECT_EQ(fs::path(exe).filename(), "windows_tests.exe");
  EXPECT_EQ(ExecutableDir(), fs::path(exe).parent_path());
  EXPECT_TRUE(fs::exists(ExecutableDir() / "ZAROVI32.DLL"));
  EXPECT_EQ(ToHostPath("C:\\\\Zarovi32.cmd"), fs::path("C:\\\\Zarovi32.cmd"));
  EXPECT_TRUE(PrefixDir().empty());
}

TEST(WinDriverLibrary, LoadsTheVirtualPrinterByNameAndRefusesIncompleteLibraries) {
  EXPECT_EQ(driver::DefaultDriverPath(), "ZAROVI32.DLL");  // found beside the program by the loader
  driver::DriverLibrary lib(driver::DefaultDriverPath());
  EXPECT_NE(lib.Api().Kelunord_FI_LeituraX, nullptr);
  EXPECT_NE(lib.Api().Kelunord_FIR_AbreCupomRestaurante, nullptr);
  try {
    driver::DriverLibrary incomplete("kernel32.dll");
    ADD_FAILURE() << "kernel32.dll taken as a driver library";
  } catch (const driver::DriverLoadError& e) {
    EXPECT_NE(std::string(e.what()).find("Kelunord_FI_LeituraX"), std::string::npos);
  }
  EXPECT_THROW(driver::DriverLibrary("C:\\no\\such\\ZAROVI32.DLL"), driver::DriverLoadError);
}

}  // namespace
}  // namespace kelunord::platform
