#include "send/file_transport.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include "platform/advisory_lock.h"
#include "platform/case_insensitive.h"
#include "platform/dir_lock.h"
#include "platform/dir_watch.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/publish.h"
#include "send/send_request.h"

namespace kelunord::send {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kCurrentFile = "Zarovi32.cmd";
constexpr const char* kLegacyFile = "Rerivu.cmd";
constexpr const char* kStatusFile = "Status.txt";
constexpr const char* kReturnFile = "Retorno.txt";  // also the legacy retorno.txt: names match without case
constexpr const char* kLegacyReturnTmp = "retorno.tmp";
constexpr size_t kMaxReplyBytes = 8 << 20;

bool ExistsCaseless(const fs::path& dir, const char* name) {
  std::error_code ec;
  return fs::exists(platform::ResolveCaseless(dir / name), ec);
}

// A reply file the monitor wrote: ordinary files only (a FIFO or link planted
// in its place is never opened), shared with every other opener, named by the
// bytes the monitor named it with. A reply can be seen a moment before it can
// be opened: the rename that put it there may still hold it, so an open that
// fails is tried again for a little while.
std::optional<std::string> ReadWhole(const fs::path& p) {
  for (int attempt = 0;; ++attempt) {
    try {
      return platform::ReadRegularFile(platform::HostPathBytes(p), kMaxReplyBytes);
    } catch (const platform::FileOpenError&) {
      if (attempt == 50) return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;  // not an ordinary file, or over the bound
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Waits for a condition on the directory: woken by the directory watch where
// there is one, and looking again every few milliseconds where events do not
// come (network shares) or are not watched (removals, a lock let go).
class DirectoryWaiter {
 public:
  explicit DirectoryWaiter(const fs::path& dir) {
    try {
      watch_ = std::make_unique<platform::DirectoryWatch>();
      if (watch_->Watch(dir) != platform::DirectoryWatch::Arm::Armed) watch_.reset();
    } catch (const std::exception&) {
      watch_.reset();
    }
  }

  template <typename Pred>
  bool Until(Clock::time_point deadline, Pred done, int sliceMs = 20) {
    for (;;) {
      if (done()) return true;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return done();
      int slice = static_cast<int>(std::min<int64_t>(left, watch_ ? sliceMs : 2));
      if (!watch_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
      } else if (watch_->WaitFor(slice)) {
        watch_->Take();
      }
    }
  }

 private:
  std::unique_ptr<platform::DirectoryWatch> watch_;
};

// Removes every entry that matches one of the names without regard to case.
void RemoveStale(const fs::path& dir, std::initializer_list<const char*> names) {
  std::vector<fs::path> stale;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string n = entry.path().filename().string();
    for (const char* name : names)
      if (platform::EqualsIgnoringAsciiCase(n, name)) stale.push_back(entry.path());
  }
  for (const fs::path& p : stale) {
    std::error_code ec;
    if (!fs::remove(p, ec) && ec) throw std::runtime_error("cannot remove the old reply " + p.string());
  }
}

std::string WithoutLineEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

int Unknown(std::ostream& err, const std::string& why) {
  err << "kelunord-send: " << why << "; whether the request ran is unknown (outcome unknown)\n";
  ExplainUnknownOutcome(err, false);
  return kExitUnknown;
}

}  // namespace

int SendThroughDirectory(const FileRequest& request, std::ostream& out, std::ostream& err) {
  const fs::path& dir = request.dir;
  const char* commandName = request.legacy ? kLegacyFile : kCurrentFile;
  const fs::path command = dir / commandName;
  DirectoryWaiter waiter(dir);
  platform::OwnFile own;
  std::unique_ptr<platform::AdvisoryLock> turn;
  try {
    // Our turn: held until the reply is read, so no other client's request
    // or clean-up comes between ours and its reply.
    if (!waiter.Until(request.deadline, [&] { return (turn = platform::AdvisoryLock::TryTake(dir / kDirectoryLockFile)) != nullptr; }, 5)) {
      err << "kelunord-send: other clients were still being served in " << dir.string() << " after "
          << request.timeoutMs << " ms; the request was not sent\n";
      return kExitTimeout;
    }
    // A client that does not take turns may still have a request waiting:
    // it is never replaced.
    for (;;) {
      if (!waiter.Until(request.deadline, [&] { return !ExistsCaseless(dir, commandName); })) {
        err << "kelunord-send: " << commandName << " of another request still waits in " << dir.string()
            << "; the request was not sent\n";
        return kExitTimeout;
      }
      if (request.legacy)
        RemoveStale(dir, {kStatusFile, kReturnFile, kLegacyReturnTmp});
      else
        RemoveStale(dir, {kStatusFile, kReturnFile});
      if (platform::PublishFile(command, request.bytes, &own)) break;
    }
  } catch (const std::exception& e) {
    err << "kelunord-send: " << e.what() << "\n";
    return kExitError;
  }

  // The monitor takes a request by removing its file, and runs only requests
  // whose file it removed itself.
  if (!waiter.Until(request.deadline, [&] { return platform::IdentityOf(command) != own.Identity(); })) {
    try {
      switch (platform::TakeBackFile(command, own)) {
        case platform::TakeBack::Removed:
          err << "kelunord-send: no reply within " << request.timeoutMs
              << " ms; the request was taken back unserved (is the monitor running?)\n";
          return kExitTimeout;
        case platform::TakeBack::Gone:
        case platform::TakeBack::NotOwn:
          return Unknown(err, "the monitor took the request as the time ran out");
      }
    } catch (const std::exception& e) {
      return Unknown(err, std::string("cannot take the request back: ") + e.what());
    }
  }
  // The monitor removes the old replies before it takes a request and serves
  // one at a time, so a Status.txt seen now answers this request. It holds
  // its lock on the directory from before it took the request until after
  // the reply: a lock found free means it is gone, and no reply will come.
  bool gone = false;
  auto lookedAt = Clock::now();
  const bool replied = waiter.Until(request.deadline, [&] {
    if (ExistsCaseless(dir, kStatusFile)) return true;
    if (Clock::now() - lookedAt >= std::chrono::milliseconds(250)) {
      lookedAt = Clock::now();
      gone = platform::DirectoryLockHeld(dir) == false;
    }
    return gone;
  });
  if (!replied || (gone && !ExistsCaseless(dir, kStatusFile)))
    return Unknown(err, gone ? "the monitor stopped serving " + dir.string() +
                                   " after it took the request, with no reply (it was stopped or killed?)"
                             : "the monitor took the request, but no reply came within " +
                                   std::to_string(request.timeoutMs) + " ms");
  const std::optional<std::string> status = ReadWhole(platform::ResolveCaseless(dir / kStatusFile));
  if (!status) return Unknown(err, "the reply " + std::string(kStatusFile) + " could not be read");
  const std::string line = WithoutLineEnd(*status);
  const bool success = IsSuccessReply(line);
  // A legacy reply's retorno.txt is made from retorno.tmp after Status.txt.
  if (request.legacy && success)
    waiter.Until(request.deadline,
                 [&] { return ExistsCaseless(dir, kReturnFile) || !ExistsCaseless(dir, kLegacyReturnTmp); });
  out << line << "\n";
  if (auto answer = ReadWhole(platform::ResolveCaseless(dir / kReturnFile))) out << ReturnValuesText(*answer);
  out.flush();
  return success ? kExitSuccess : kExitFailure;
}

}  // namespace kelunord::send
