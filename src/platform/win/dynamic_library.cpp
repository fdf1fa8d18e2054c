/*
 * Loads a DLL for the lifetime of a DynamicLibrary object: the constructor loads it or throws,
 * Symbol looks up exports, and the destructor releases it, after which pointers from Symbol must
 * no longer be used.
 */
#include "platform/dynamic_library.h"

#include <windows.h>

namespace kelunord::platform {
namespace {

std::string LastErrorText() {
  DWORD code = GetLastError();
  char* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores a buffer's address in text, hence the
  // cast and the LocalFree.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string s = n && text ? std::string(text, n) : std::string();
  if (text) LocalFree(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s.empty() ? "error " + std::to_string(code) : s;
}

}  // namespace

DynamicLibrary::DynamicLibrary(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '/') c = '\\';  // the loader wants backslashes
  // A library that fails to load reports here, not in a box nobody can answer.
  DWORD oldMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
  HMODULE module = LoadLibraryA(p.c_str());
  // The text is built before the error mode is restored, as a later call could replace the last
  // error.
  std::string error = module ? std::string() : LastErrorText();
  SetThreadErrorMode(oldMode, nullptr);
  if (!module) throw LibraryError("cannot load driver library " + path + ": " + error);
  handle_ = reinterpret_cast<void*>(module);
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_) FreeLibrary(reinterpret_cast<HMODULE>(handle_));
}

// Null when the library exports no such name; the match is case-sensitive.
void* DynamicLibrary::Symbol(const std::string& name) const {
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name.c_str()));
}

std::string DefaultDriverFileName() { return "ZAROVI32.DLL"; }

std::string DefaultDriverLibrary() { return DefaultDriverFileName(); }

}  // namespace kelunord::platform
