/*
 * Watches one directory, not its subfolders, for files that appear or change, through an
 * overlapped ReadDirectoryChangesW request that signals an event. Watch opens the directory and
 * issues the first request; a caller waits on the event, then calls Take, which collects the
 * finished request's names and issues the next. The request writes into buf and ov inside Impl, so
 * these must stay put until it has completed or been cancelled. When Take reports lost, the handle
 * is closed and Watch must be called again.
 */
#include "platform/dir_watch.h"

#include <windows.h>

#include <system_error>

namespace kelunord::platform {
namespace fs = std::filesystem;

namespace {

// Volume serial and file index tell a directory from another one later created under the same
// path.
struct Identity {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const Identity&) const = default;
};

bool IdentityOf(HANDLE h, Identity& id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) return false;
  id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

bool IdentityOf(const fs::path& dir, Identity& id) {
  // Access 0 is enough to query the identity, and a directory opens only with
  // FILE_FLAG_BACKUP_SEMANTICS.
  HANDLE h = ::CreateFileW(dir.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = IdentityOf(h, id);
  ::CloseHandle(h);
  return ok;
}

}  // namespace

struct DirectoryWatch::Impl {
  HANDLE dir = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;
  OVERLAPPED ov{};
  alignas(DWORD) char buf[16 * 1024];
  fs::path path;
  Identity id;

  bool Issue() {
    ov = OVERLAPPED{};
    ov.hEvent = event;
    return ::ReadDirectoryChangesW(dir, buf, sizeof buf, FALSE,
                                   FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE, nullptr, &ov,
                                   nullptr) != 0;
  }
  // Cancelling only asks: the wait for the result must come before the close, since the system may
  // write to buf and ov until then. The cancelled request can also set the event, which would wake
  // the next waiter for nothing unless reset.
  void Disarm() {
    if (dir == INVALID_HANDLE_VALUE) return;
    DWORD n = 0;
    ::CancelIoEx(dir, &ov);
    ::GetOverlappedResult(dir, &ov, &n, TRUE);
    ::CloseHandle(dir);
    dir = INVALID_HANDLE_VALUE;
    ::ResetEvent(event);
  }
};

DirectoryWatch::DirectoryWatch() : impl_(std::make_unique<Impl>()) {
  impl_->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!impl_->event) throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "CreateEvent");
}

DirectoryWatch::~DirectoryWatch() {
  impl_->Disarm();
  ::CloseHandle(impl_->event);
}

bool DirectoryWatch::Armed() const { return impl_->dir != INVALID_HANDLE_VALUE; }

intptr_t DirectoryWatch::WaitHandle() const { return reinterpret_cast<intptr_t>(impl_->event); }

bool DirectoryWatch::WaitFor(int timeoutMs) {
  return ::WaitForSingleObject(impl_->event, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
}

DirectoryWatch::Arm DirectoryWatch::Watch(const fs::path& dir) {
  Impl& w = *impl_;
  Identity now;
  const bool present = IdentityOf(dir, now);
  if (present && Armed() && w.path == dir && w.id == now) return Arm::Unchanged;
  w.Disarm();
  if (!present) return Arm::Failed;
  w.dir = ::CreateFileW(dir.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (w.dir == INVALID_HANDLE_VALUE) return Arm::Failed;
  // The path may have passed to another directory since the first look, so the opened handle must
  // show the same identity.
  if (!IdentityOf(w.dir, w.id) || !(w.id == now) || !w.Issue()) {
    w.Disarm();
    return Arm::Failed;
  }
  w.path = dir;
  return Arm::Armed;
}

DirectoryWatch::Changes DirectoryWatch::Take() {
  Impl& w = *impl_;
  Changes changes;
  if (!Armed()) return changes;
  DWORD n = 0;
  if (!::GetOverlappedResult(w.dir, &w.ov, &n, FALSE)) {
    DWORD err = ::GetLastError();
    if (err == ERROR_IO_INCOMPLETE) return changes;
    if (err == ERROR_NOTIFY_ENUM_DIR) {
      changes.overflow = true;
    } else {
      changes.lost = true;  // the directory was deleted or its volume went away
      w.Disarm();
      return changes;
    }
  } else if (n == 0) {
    changes.overflow = true;  // more changes than the buffer held
  }
  for (DWORD off = 0; n > 0;) {
    auto* info = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(w.buf + off);
    if (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_MODIFIED ||
        info->Action == FILE_ACTION_RENAMED_NEW_NAME) {
      // FileNameLength is in bytes and the name has no terminator: 10 bytes for a.txt give 5
      // characters.
      int chars = static_cast<int>(info->FileNameLength / sizeof(WCHAR));
      int bytes = ::WideCharToMultiByte(CP_ACP, 0, info->FileName, chars, nullptr, 0, nullptr, nullptr);
      std::string name(static_cast<size_t>(bytes), '\0');
      ::WideCharToMultiByte(CP_ACP, 0, info->FileName, chars, name.data(), bytes, nullptr, nullptr);
      changes.appeared.push_back(std::move(name));
    }
    if (info->NextEntryOffset == 0) break;
    off += info->NextEntryOffset;
  }
  ::ResetEvent(w.event);
  // Changes made between two requests are kept by the system for the open handle and come with
  // this one.
  if (!w.Issue()) {
    changes.lost = true;
    w.Disarm();
  }
  return changes;
}

}  // namespace kelunord::platform
