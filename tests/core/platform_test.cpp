// The stand-ins for Windows: path mapping, case-insensitive names, profile files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/case_insensitive.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/own_place.h"
#include "platform/own_file.h"
#include "platform/paths.h"
#include "platform/private_dir.h"
#include "platform/text_1252.h"
#include "platform/text_columns.h"
#include "temp_dir.h"

namespace kelunord::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A drive letter becomes a folder drive_x in lower case under KELUNORD_PREFIX, so "C:" and "c:"
// meet in drive_c. A path that starts with a slash stays outside the prefix and only has its
// backslashes turned, as "/srv/pdv\Zarovi32.cmd" shows. Repeated backslashes collapse into one
// separator.
TEST(ToHostPath, MapsDrivesIntoThePrefixAndKeepsHostPaths) {
  TempDir prefix;
  // The last argument makes setenv overwrite, so a prefix set in the developer's own environment
  // does not leak into the test.
  setenv("KELUNORD_PREFIX", prefix.str().c_str(), 1);
  const fs::path c = prefix.path() / "drive_c";
  const struct {
    const char* in;
    fs::path out;
  } cases[] = {
      {"C:\\", c},
      {"C:\\\\Zarovi32.cmd", c / "Zarovi32.cmd"},
      {"c:\\Pdv\\Caixa1\\Status.txt", c / "Pdv" / "Caixa1" / "Status.txt"},
      {"D:\\x", prefix.path() / "drive_d" / "x"},
      {"C:", c},
      {"/srv/pdv\\Zarovi32.cmd", "/srv/pdv/Zarovi32.cmd"},
      {"/srv/pdv", "/srv/pdv"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.in);
    EXPECT_EQ(ToHostPath(t.in), t.out);
  }
  // The test creates nothing below the prefix, so the system directory has to come into being
  // through these calls themselves.
  EXPECT_TRUE(fs::is_directory(ToHostPath(SystemDirectory())));
  // The environment belongs to the whole process; later tests must not inherit this prefix.
  unsetenv("KELUNORD_PREFIX");
}

TEST(ResolveCaseless, FindsAnEntryInAnotherCaseAndReplacesIt) {
  TempDir dir;
  WriteFile(dir.path() / "ZAROVI32.CMD", "45|");
  EXPECT_TRUE(FileExists((dir.path() / "Zarovi32.cmd").string()));
  // The bound of 3 is exactly the length of "45|", so a read at the limit is accepted.
  EXPECT_EQ(ReadFileShared((dir.path() / "zarovi32.cmd").string(), 3).bytes, "45|");
  // Replacing has to find the existing entry first. Creating the name as given would leave two
  // files on a case-sensitive disk, and a later lookup could pick the stale one.
  WriteFileReplacing((dir.path() / "zarovi32.CMD").string(), "new");
  EXPECT_EQ(ReadFile(dir.path() / "ZAROVI32.CMD"), "new");  // one entry, its spelling kept
  EXPECT_TRUE(DeleteFileAt((dir.path() / "Zarovi32.Cmd").string()));
  EXPECT_FALSE(fs::exists(dir.path() / "ZAROVI32.CMD"));
  // With the entry gone, deletion reports false rather than throwing.
  EXPECT_FALSE(DeleteFileAt((dir.path() / "Zarovi32.Cmd").string()));
}

// The entry's type is judged before its size: what is not an ordinary file counts as absent for
// FileExists and StampOf and makes both readers throw FileNotRegular. A file that is too large
// still exists and has a stamp; only reading it fails.
TEST(ReadFileShared, OpensOnlyOrdinaryFilesWithinTheBound) {
  TempDir dir, outside;
  // The link's target is itself readable and short, so a refusal in the symlink case can only come
  // from the link.
  WriteFile(outside.path() / "alvo", "45|");
  const fs::path entry = dir.path() / "Zarovi32.cmd";
  enum Outcome { kRead, kNotRegular, kTooLarge };
  const struct {
    const char* name;
    // Each plant puts one kind of object at the same path. The FIFO has no writer, so a reader
    // that opened it in the ordinary blocking way would hang the test instead of failing it.
    std::function<void()> plant;
    Outcome outcome;
  } cases[] = {
      {"ordinary file at the bound", [&] { WriteFile(entry, std::string(16, 'x')); }, kRead},
      {"one byte over the bound", [&] { WriteFile(entry, std::string(17, 'x')); }, kTooLarge},
      {"FIFO", [&] { ASSERT_EQ(mkfifo(entry.c_str(), 0666), 0); }, kNotRegular},
      {"symlink to an ordinary file", [&] { fs::create_symlink(outside.path() / "alvo", entry); }, kNotRegular},
      {"directory", [&] { fs::create_directory(entry); }, kNotRegular},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all takes away a symlink itself, not what it points to, so the target outlives its
    // case.
    fs::remove_all(entry);
    c.plant();
    EXPECT_EQ(FileExists(entry.string()), c.outcome != kNotRegular);
    EXPECT_EQ(StampOf(entry.string()).has_value(), c.outcome != kNotRegular);
    // Both readers get the same 16-byte bound and must agree on the outcome, though they are
    // separate functions.
    for (auto read : {std::function<void()>([&] { ReadFileShared(entry.string(), 16); }),
                      std::function<void()>([&] { ReadRegularFile(entry.string(), 16); })}) {
      switch (c.outcome) {
        case kRead: EXPECT_NO_THROW(read()); break;
        case kNotRegular: EXPECT_THROW(read(), FileNotRegular); break;
        case kTooLarge: EXPECT_THROW(read(), FileTooLarge); break;
      }
    }
  }
}

// A file read back from where other users write: only an ordinary file of
// this user's, with one name and no write access for others, within the bound.
TEST(ReadOwnFile, OnlyThisUsersSingleNamedFileThatNobodyElseMayWrite) {
  // The second directory holds a file that links in the first one can point to. That file belongs
  // to this user too, so the link cases are refused for being links and not for whose file they
  // reach.
  TempDir dir, outside;
  const fs::path alvo = outside.path() / "alvo";
  WriteFile(alvo, "segredo");
  const fs::path entry = dir.path() / "RetornoHttp.txt";
  // The mode is set with chmod after writing because the umask would otherwise trim the write bits
  // that the cases depend on.
  auto own = [&](const std::string& bytes, mode_t mode) {
    WriteFile(entry, bytes);
    chmod(entry.c_str(), mode);
  };
  // The outcomes separate what the entry is from whose it is: links, FIFOs and directories are
  // kNotRegular, while an ordinary file with the wrong owner, a second name or foreign write
  // access is kNotOwn.
  enum Outcome { kRead, kMissing, kNotRegular, kNotOwn, kTooLarge };
  const struct {
    const char* name;
    std::function<void()> plant;
    Outcome outcome;
    bool needsRoot = false;
  } cases[] = {
      {"own file at the bound, owner and group may read", [&] { own("0001,2\r\n", 0640); }, kRead},
      {"missing", [] {}, kMissing},
      {"one byte over the bound", [&] { own(std::string(9, 'x'), 0600); }, kTooLarge},
      {"symlink to an own file", [&] { fs::create_symlink(alvo, entry); }, kNotRegular},
      {"FIFO", [&] { ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0); }, kNotRegular},
      {"directory", [&] { fs::create_directory(entry); }, kNotRegular},
      {"second name of another file", [&] { fs::create_hard_link(alvo, entry); }, kNotOwn},
      {"group may write", [&] { own("x", 0660); }, kNotOwn},
      {"others may write", [&] { own("x", 0606); }, kNotOwn},
      {"another user's file",
       [&] {
         // Content and mode match what would be accepted, so the owner is the only reason left to
         // refuse.
         own("x", 0600);
         ASSERT_EQ(chown(entry.c_str(), 65534, 65534), 0);
       },
       kNotOwn, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && geteuid() != 0) continue;  // only root gives a file away
    // Removing the hard link drops the extra name only, which brings alvo back to a single link
    // for later cases.
    fs::remove_all(entry);
    c.plant();
    // The read is wrapped so that it throws inside the EXPECT_THROW of its case. The bound of 8 is
    // the exact length of "0001,2\r\n" with its two line-end bytes; the nine-byte case goes one
    // over.
    auto read = [&] { return ReadOwnFile(entry.string(), 8); };
    switch (c.outcome) {
      case kRead: EXPECT_EQ(read(), "0001,2\r\n"); break;
      case kMissing: EXPECT_THROW(read(), FileOpenError); break;
      case kNotRegular: EXPECT_THROW(read(), FileNotRegular); break;
      case kNotOwn: EXPECT_THROW(read(), NotOwnFile); break;
      case kTooLarge: EXPECT_THROW(read(), FileTooLarge); break;
    }
  }
}

// Serves as both user and group id when GiveAway hands an object over.
constexpr uid_t kNobody = 65534;

// Another user's object, where the test may make one (as root).
bool GiveAway(const fs::path& p) { return geteuid() == 0 && lchown(p.c_str(), kNobody, kNobody) == 0; }

// Looks at one level only, so entries beside the private folder and entries within it can be
// counted apart. Directory order is unspecified, so callers use the count or filter by name.
std::vector<fs::path> MovedAside(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".alheio-") != std::string::npos) found.push_back(e.path());
  return found;
}

// The monitor's private directory: made for its user alone, an existing one
// of its own closed to others, anything else in its place (or in it) moved
// aside, never followed nor taken, and a fresh one made.
TEST(EnsureOwnPrivateDir, TakesItsOwnAndMovesAnythingElseAside) {
  TempDir base;
  const fs::path elsewhere = base.path() / "elsewhere";
  fs::create_directory(elsewhere);
  // The known mode matters at the end of the test, where 0755 shows that no chmod went through the
  // symlink.
  chmod(elsewhere.c_str(), 0755);
  const bool root = geteuid() == 0;
  const struct {
    const char* name;
    std::function<void(const fs::path&)> plant;
    // Moving the folder itself counts here. A foreign folder goes aside whole with its contents,
    // giving 1 here and 0 inside the fresh one.
    size_t asideBeside;  // entries moved aside next to the folder
    size_t asideInside;  // entries moved aside within it
    bool needsRoot;
  } cases[] = {
      {"missing", [](const fs::path&) {}, 0, 0, false},
      {"own directory open to others", [](const fs::path& d) { fs::create_directory(d); chmod(d.c_str(), 0777); }, 0,
       0, false},
      {"symlink to a directory", [&](const fs::path& d) { fs::create_directory_symlink(elsewhere, d); }, 1, 0, false},
      {"ordinary file", [](const fs::path& d) { WriteFile(d, "x"); }, 1, 0, false},
      {"own directory, a second name of a file in it",
       [&](const fs::path& d) {
         // keys.log now has a second name outside the folder, so whoever holds that name could
         // change its contents. The folder is kept and only this entry is moved.
         fs::create_directory(d);
         WriteFile(elsewhere / "alvo", "x");
         fs::create_hard_link(elsewhere / "alvo", d / "keys.log");
       },
       0, 1, false},
      {"another user's directory",
       [](const fs::path& d) {
         // Both the folder and its file are given away, yet only one move is expected: the fresh
         // folder starts empty, so there is nothing inside to sort out.
         fs::create_directory(d);
         WriteFile(d / "keys.log", "{\"key\":\"venda-0001\",\"state\":\"done\"}\n");
         ASSERT_TRUE(GiveAway(d / "keys.log") && GiveAway(d));
       },
       1, 0, true},
      {"own directory, another user's file in it",
       [](const fs::path& d) {
         // Two files in one kept folder meet different fates: the foreign keys.log is moved aside,
         // while own.tmp stays and loses its group and other permissions.
         fs::create_directory(d);
         WriteFile(d / "keys.log", "{}\n");
         ASSERT_TRUE(GiveAway(d / "keys.log"));
         WriteFile(d / "own.tmp", "x");
         chmod((d / "own.tmp").c_str(), 0664);
       },
       0, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !root) continue;
    // All cases share one base directory, so each takes its own name as the folder name.
    const fs::path dir = base.path() / c.name;
    c.plant(dir);
    EnsureOwnPrivateDir(dir);
    struct stat st {};
    // lstat, not stat: a symlink left in place would otherwise pass as the directory it points to.
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    size_t beside = 0;
    // Entries moved aside in earlier cases are still in the base directory. An entry counts for
    // this case only if it starts with the case's name and a dot follows at once, as in "ordinary
    // file.alheio-...".
    for (const fs::path& p : MovedAside(base.path()))
      beside += p.filename().string().rfind(c.name, 0) == 0 && p.filename().string()[std::string(c.name).size()] == '.';
    EXPECT_EQ(beside, c.asideBeside);
    EXPECT_EQ(MovedAside(dir).size(), c.asideInside);
    for (const auto& e : fs::directory_iterator(dir)) {
      // Entries moved aside are exempt from the mode check; it applies to what the monitor will go
      // on using.
      if (e.path().filename().string().find(".alheio-") != std::string::npos) continue;
      ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 077, 0u) << e.path();
    }
    // A second call must find nothing to object to. If the first had left a foreign or doubly
    // named entry in place, this one would move it and the count inside would grow.
    EnsureOwnPrivateDir(dir);  // taken as it is now
    EXPECT_EQ(MovedAside(dir).size(), c.asideInside);
  }
  struct stat st {};
  lstat(elsewhere.c_str(), &st);
  // Closing the folder through the planted symlink would have turned this 0755 into 0700.
  EXPECT_EQ(st.st_mode & 0777, 0755u);  // the link's target is left as it was
}

// What the monitor loads is its own: refused when another user owns it or any
// folder on its way, or could have put it in place.
TEST(CheckOwnPlace, RefusesWhatAnotherUserOwnsOrCouldHaveReplaced) {
  // Giving files away takes root, so the ownership cases are passed over for an ordinary user and
  // the rest still run.
  const bool root = geteuid() == 0;
  const struct {
    const char* name;
    // Builds the scene below base, sets file to the path to be checked and returns the rules to
    // check it under. Default rules grant no exceptions.
    std::function<PlaceRules(const fs::path& base, fs::path& file)> plant;
    const char* refusal;  // nullptr: accepted
    bool needsRoot;
  } cases[] = {
      {"own file, own folders",
       [](const fs::path& b, fs::path& f) {
         // The base case: the following ones each change one condition of it.
         f = b / "system.reg";
         WriteFile(f, "x");
         return PlaceRules{};
       },
       nullptr, false},
      {"a file the group may write",
       [](const fs::path& b, fs::path& f) {
         f = b / "system.reg";
         WriteFile(f, "x");
         chmod(f.c_str(), 0664);
         return PlaceRules{};
       },
       "aceita gravação do grupo", false},
      {"in a folder the group may write",
       [](const fs::path& b, fs::path& f) {
         // Write access to a folder is enough to rename or delete what is in it, whatever the
         // file's own mode says. The file is therefore refused although nobody else can write to
         // it.
         fs::create_directory(b / "prefixo");
         chmod((b / "prefixo").c_str(), 0770);
         f = b / "prefixo" / "system.reg";
         WriteFile(f, "x");
         return PlaceRules{};
       },
       "pode ser trocado por outro usuário", false},
      {"in a sticky folder that everyone writes",
       [](const fs::path& b, fs::path& f) {
         // The sticky bit lets only an entry's owner, the folder's owner or root rename or remove
         // it, so being writable by everyone does not make the file replaceable here.
         fs::create_directory(b / "tmp");
         chmod((b / "tmp").c_str(), 01777);
         f = b / "tmp" / "system.reg";
         WriteFile(f, "x");
         return PlaceRules{};
       },
       nullptr, false},
      {"below the clients' drive, own folders",
       [](const fs::path& b, fs::path& f) {
         // The folder named by shared may be group-writable itself. With drive_c at 0770 the file
         // is accepted because the folders below it are not open to the group.
         fs::create_directories(b / "drive_c" / "windows" / "system32");
         chmod((b / "drive_c").c_str(), 0770);
         f = b / "drive_c" / "windows" / "system32" / "zarovi32.ini";
         WriteFile(f, "x");
         PlaceRules r;
         r.shared = b / "drive_c";
         return r;
       },
       nullptr, false},
      {"below the clients' drive, a folder the group may write",
       [](const fs::path& b, fs::path& f) {
         // The exception covers the shared folder alone. Its subfolder windows is group-writable
         // too, and that is enough to refuse the file.
         fs::create_directories(b / "drive_c" / "windows" / "system32");
         chmod((b / "drive_c").c_str(), 0770);
         chmod((b / "drive_c" / "windows").c_str(), 0770);
         f = b / "drive_c" / "windows" / "system32" / "zarovi32.ini";
         WriteFile(f, "x");
         PlaceRules r;
         r.shared = b / "drive_c";
         return r;
       },
       "pode ser trocado por outro usuário", false},
      {"a second name of another file",
       [](const fs::path& b, fs::path& f) {
         // Both names belong to this user, but the link count of 2 means the contents can be
         // changed through a path that was never checked.
         WriteFile(b / "alvo", "x");
         f = b / "system.reg";
         fs::create_hard_link(b / "alvo", f);
         return PlaceRules{};
       },
       "mais de um nome", false},
      {"a FIFO",
       [](const fs::path& b, fs::path& f) {
         // The check has to judge the type without a blocking open, as no writer ever comes to
         // this FIFO.
         f = b / "system.reg";
         mkfifo(f.c_str(), 0600);
         return PlaceRules{};
       },
       "não é um arquivo comum", false},
      {"own link to own file",
       [](const fs::path& b, fs::path& f) {
         // Unlike ReadOwnFile, this check follows links, provided that the link and what it leads
         // to both pass.
         WriteFile(b / "real.reg", "x");
         f = b / "system.reg";
         fs::create_symlink(b / "real.reg", f);
         return PlaceRules{};
       },
       nullptr, false},
      {"own link into a folder others may write",
       [](const fs::path& b, fs::path& f) {
         // The link lies in a good folder, but its target's folder is open to everyone. Checking
         // only the folders of the path as given would miss that.
         fs::create_directory(b / "aberta");
         chmod((b / "aberta").c_str(), 0777);
         WriteFile(b / "aberta" / "real.reg", "x");
         f = b / "system.reg";
         fs::create_symlink(b / "aberta" / "real.reg", f);
         return PlaceRules{};
       },
       "pode ser trocado por outro usuário", false},
      {"own file the group may write, below the monitor's own folder",
       [](const fs::path& b, fs::path& f) {
         // Below tightenBelow, surplus write access on a file of the user's own is taken away
         // instead of refused. The mode is looked at again after the check.
         f = b / "system.reg";
         WriteFile(f, "x");
         chmod(f.c_str(), 0666);
         PlaceRules r;
         r.tightenBelow = b;
         return r;
       },
       nullptr, false},
      {"another user's file",
       [](const fs::path& b, fs::path& f) {
         // tightenBelow is set here as well, to show that it mends modes only and never excuses a
         // foreign owner.
         f = b / "system.reg";
         WriteFile(f, "x");
         EXPECT_TRUE(GiveAway(f));
         PlaceRules r;
         r.tightenBelow = b;
         return r;
       },
       "pertence a outro usuário", true},
      {"another user's folder on the way",
       [](const fs::path& b, fs::path& f) {
         // The file stays this user's and only the folder is foreign. The expected text begins
         // with "que", so the refusal of the file itself, which lacks that word in the case above,
         // would not be mistaken for this one.
         fs::create_directory(b / "dele");
         f = b / "dele" / "system.reg";
         WriteFile(f, "x");
         EXPECT_TRUE(GiveAway(b / "dele"));
         return PlaceRules{};
       },
       "que pertence a outro usuário", true},
      {"another user's link to own file",
       [](const fs::path& b, fs::path& f) {
         // GiveAway uses lchown, so the link changes hands while real.reg keeps its owner. Whoever
         // owns the link decides where it leads, so that alone is a refusal.
         WriteFile(b / "real.reg", "x");
         f = b / "system.reg";
         fs::create_symlink(b / "real.reg", f);
         EXPECT_TRUE(GiveAway(f));
         return PlaceRules{};
       },
       "pertence a outro usuário", true},
      {"the owner of the prefix, read by a client",
       [](const fs::path& b, fs::path& f) {
         // ownerOf widens the accepted owners to whoever owns that folder. Here the test process
         // is root and both prefix and file belong to another user, as when a client reads a
         // prefix it does not own.
         fs::create_directory(b / "prefixo");
         f = b / "prefixo" / "system.reg";
         WriteFile(f, "x");
         EXPECT_TRUE(GiveAway(f) && GiveAway(b / "prefixo"));
         PlaceRules r;
         r.ownerOf = b / "prefixo";
         return r;
       },
       nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !root) continue;
    // A fresh base for each case keeps the modes and owners planted by one from deciding another.
    TempDir base;
    fs::path file;
    const PlaceRules rules = c.plant(base.path(), file);
    try {
      CheckOwnPlace(file, rules);
      // Reached only when nothing was thrown, so a case that names a refusal fails here.
      EXPECT_EQ(c.refusal, nullptr) << "accepted";
    } catch (const ForeignPlace& e) {
      // Stops before the search below, which cannot take a null pointer.
      ASSERT_NE(c.refusal, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
      // The message must name the path that was asked for, even when the trouble lies in a folder
      // above it or behind a link.
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    // Acceptance alone would not show that the mode was mended: the file planted with 0666 must
    // have lost both write bits.
    if (!rules.tightenBelow.empty() && !c.refusal) {
      EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
    }
  }
}

// Section and key match without regard to case and keep the spelling already in the file. A new
// key goes after the section's last filled line, before the blank line that separates it from the
// next, and a new section goes at the end. Line ends come out as CRLF throughout, even where the
// file had bare LF.
TEST(WriteProfileString, EditsOneKeyAndKeepsEveryOtherLine) {
  const struct {
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    // Compared byte for byte. Only the edited line loses the spaces around its equals sign:
    // "retorno =5" becomes "retorno=", while "Porta = COM2" stays as it was. A commented-out
    // ";retorno=9" is no match for the key.
    const char* after;
  } cases[] = {
      {nullptr, "sistema", "retorno", "1", "[sistema]\r\nretorno=1\r\n"},
      {"[Sistema]\r\nRetorno=0\r\nPorta=COM1\r\n", "sistema", "retorno", "1",
       "[Sistema]\r\nRetorno=1\r\nPorta=COM1\r\n"},
      {"; driver\n[sistema]\nPorta = COM2\n\n[outra]\nx=1\n", "SISTEMA", "Path", "C:\\",
       "; driver\r\n[sistema]\r\nPorta = COM2\r\nPath=C:\\\r\n\r\n[outra]\r\nx=1\r\n"},
      {"[outra]\r\nretorno=9\r\n", "sistema", "retorno", "1", "[outra]\r\nretorno=9\r\n[sistema]\r\nretorno=1\r\n"},
      {"[sistema]\r\n;retorno=9\r\nretorno =5\r\n", "sistema", "retorno", "", "[sistema]\r\n;retorno=9\r\nretorno=\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    TempDir dir;
    const std::string file = (dir.path() / "zarovi32.ini").string();
    if (c.before) WriteFile(file, c.before);
    WriteProfileString(file, c.section, c.key, c.value);
    EXPECT_EQ(ReadFile(file), c.after);
    // An empty value reads back as an empty string, which differs from the nullopt of a key that
    // is not there.
    EXPECT_EQ(ReadProfileString(file, c.section, c.key), std::optional<std::string>(c.value));
  }
}

TEST(WriteProfileString, RefusesLineBreaksAndUnwritableFiles) {
  TempDir dir;
  const std::string file = (dir.path() / "zarovi32.ini").string();
  WriteFile(file, "[sistema]\r\nPath=C:\\\r\n");
  // A line break in the value would put "[x]" on a line of its own and open a new section. Section
  // and key names could break up the file the same way, and a lone CR or LF is refused like the
  // pair.
  for (auto [s, k, v] : {std::tuple{"sistema", "Path", "C:\\\r\n[x]"}, {"sistema", "Pa\nth", "1"}, {"a\rb", "k", "1"}}) {
    EXPECT_THROW(WriteProfileString(file, s, k, v), IniWriteError);
  }
  // Refusal comes before any writing, so the file keeps its former bytes.
  EXPECT_EQ(ReadFile(file), "[sistema]\r\nPath=C:\\\r\n");
  // The parent folder does not exist, and it is not created on the way.
  EXPECT_THROW(WriteProfileString((dir.path() / "missing" / "x.ini").string(), "s", "k", "v"), IniWriteError);
}

// Windows-1252 both ways: strict for what goes to the driver, lossy and with
// U+FFFD for what is only shown.
TEST(Text1252, BothWays) {
  // The strict form gives nullopt for the whole text as soon as one part has no counterpart. The
  // lossy form puts one question mark for each valid character it cannot map, but one for each
  // byte of a malformed sequence: two for the two ideographs, three for the surrogate's three
  // bytes.
  const struct {
    std::string utf8;
    // Some expected strings are written in two pieces because a hex escape takes in as many hex
    // digits as follow: "\xFA" directly before "car" would swallow the c and the a.
    std::optional<std::string> cp1252;
    std::string lossy;
  } texts[] = {
      {"ARROZ", "ARROZ", "ARROZ"},
      {"Açúcar €", "A\xE7\xFA" "car \x80", "A\xE7\xFA" "car \x80"},
      {"“aspas”", "\x93" "aspas\x94", "\x93" "aspas\x94"},
      {"日本 ok", std::nullopt, "?? ok"},
      {"\xC3", std::nullopt, "?"},                  // cut short
      {"\xC0\xAF", std::nullopt, "??"},             // overlong
      {"\xED\xA0\x80", std::nullopt, "???"},        // surrogate
      {"\xC2\x81", "\x81", "\x81"},                // an unassigned byte round-trips as its control
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.utf8);
    EXPECT_EQ(Utf8ToWindows1252(t.utf8), t.cp1252);
    EXPECT_EQ(Utf8ToWindows1252Lossy(t.utf8), t.lossy);
    // Only the strict result can be turned back; the question marks of the lossy one no longer
    // tell what they replaced.
    if (t.cp1252) {
      EXPECT_EQ(Windows1252ToUtf8(*t.cp1252), t.utf8);
    }
  }
  // Byte C9 maps to É as usual, while 81 has no character in the code page. With AsReplacement it
  // becomes U+FFFD, the bytes EF BF BD, instead of the control character in the table above.
  EXPECT_EQ(Windows1252ToUtf8("\xC9\x81", Unassigned::AsReplacement), "É\xEF\xBF\xBD");
}

// --help entries: the text beside the name from the column on, wrapped at
// spaces within the width, a word longer than the width kept whole.
TEST(ColumnEntry, WrapsTheTextBesideTheName) {
  // A line may fill the width exactly: 10 columns of name and padding plus the 20 of "aaaa bbbb
  // cccc ddddd" make 30. One more letter makes 31 and sends the last word to the next line, which
  // starts at column 10 again.
  const struct {
    const char* name;
    const char* text;
    const char* entry;
  } cases[] = {
      {"-a", "one two", "  -a      one two\n"},
      {"--long-name", "x", "  --long-name x\n"},  // past the column: one space
      {"-a", "aaaa bbbb cccc ddddd eeee", "  -a      aaaa bbbb cccc ddddd\n          eeee\n"},  // 30 columns
      {"-a", "aaaa bbbb cccc dddddd", "  -a      aaaa bbbb cccc\n          dddddd\n"},         // not 31
      {"-a", "abcdefghijklmnopqrstuvwxyz ok", "  -a      abcdefghijklmnopqrstuvwxyz\n          ok\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The text starts at column 10 and the width is 30. The 26-letter word would end at 36 and is
    // still not split, and the word after it starts a new line.
    EXPECT_EQ(ColumnEntry(c.name, c.text, 10, 30), c.entry);
  }
}

}  // namespace
}  // namespace kelunord::platform
