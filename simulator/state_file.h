#pragma once
// The state file: the printer's memory as text, one "key=value" line each,
// between a version line and an "end" line, replaced whole after every change.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "simulator/printer_state.h"

namespace kelunord::simulator {

struct StateFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string SerializeState(const PrinterState& state);
// Throws StateFileError for anything but a complete state of this version.
PrinterState ParseState(std::string_view text);

class StateFile {
 public:
  explicit StateFile(std::filesystem::path path) : path_(std::move(path)) {}
  const std::filesystem::path& Path() const { return path_; }
  // nullopt when there is no state file yet (a new printer). Throws
  // StateFileError when the file exists but cannot be read or understood.
  std::optional<PrinterState> Load() const;
  // Replaces the file at once and whole; throws when it cannot.
  void Save(const std::string& text) const;

 private:
  std::filesystem::path path_;
};

}  // namespace kelunord::simulator
