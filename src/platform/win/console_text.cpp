#include "platform/console_text.h"

#include <windows.h>

#include <iostream>
#include <algorithm>
#include <streambuf>
#include <string>

namespace kelunord::platform {
namespace {

// The length of the longest prefix of text that ends on a whole UTF-8
// character: a character cut between two writes is completed by the next.
size_t WholeCharacters(const std::string& text) {
  size_t end = text.size();
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (length > back) end = text.size() - back;
    break;
  }
  return end;
}

// One standard handle's stream buffer, written out at each line's end and
// each flush.
class StandardHandleBuffer : public std::streambuf {
 public:
  explicit StandardHandleBuffer(DWORD which) : handle_(GetStdHandle(which)) {
    DWORD mode = 0;
    console_ = handle_ && handle_ != INVALID_HANDLE_VALUE && GetConsoleMode(handle_, &mode);
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_.push_back(traits_type::to_char_type(c));
    if (c == '\n' && !WriteOut(false)) return traits_type::eof();
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    if (pending_.find('\n') != std::string::npos && !WriteOut(false)) return 0;
    return n;
  }
  // A flush writes everything, a character cut short included.
  int sync() override { return WriteOut(true) ? 0 : -1; }

 private:
  // False when the handle refused the text (the stream then turns bad).
  bool WriteOut(bool all) {
    const size_t whole = all ? pending_.size() : WholeCharacters(pending_);
    if (whole == 0) return true;
    if (!handle_ || handle_ == INVALID_HANDLE_VALUE) {  // no such handle (a GUI program): nothing goes anywhere
      pending_.clear();
      return true;
    }
    const bool written = console_ ? WriteToConsole(whole) : WriteBytes(whole);
    pending_.erase(0, whole);
    return written;
  }

  bool WriteToConsole(size_t bytes) {
    const int size = static_cast<int>(bytes);
    const int wide = MultiByteToWideChar(CP_UTF8, 0, pending_.data(), size, nullptr, 0);
    if (wide <= 0) return false;
    std::wstring text(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, pending_.data(), size, text.data(), wide);
    for (size_t done = 0; done < text.size();) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 8192));
      if (!WriteConsoleW(handle_, text.data() + done, chunk, &written, nullptr) || written == 0) return false;
      done += written;
    }
    return true;
  }

  bool WriteBytes(size_t bytes) {
    for (size_t done = 0; done < bytes;) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes - done, 1 << 16));
      if (!WriteFile(handle_, pending_.data() + done, chunk, &written, nullptr) || written == 0) return false;
      done += written;
    }
    return true;
  }

  HANDLE handle_;
  bool console_ = false;
  std::string pending_;
};

}  // namespace

void UseUtf8StandardStreams() {
  // Never destroyed: the streams are flushed at the very end of the program.
  static auto* out = new StandardHandleBuffer(STD_OUTPUT_HANDLE);
  static auto* err = new StandardHandleBuffer(STD_ERROR_HANDLE);
  std::cout.flush();
  std::cerr.flush();
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  std::clog.rdbuf(err);
}

}  // namespace kelunord::platform
