#pragma once
// What a receipt needs of the printer: one command-table call at a time on
// the bridge's thread, and the printer's own counters that witness how far a
// receipt got (read again after a crash to settle it).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelunord::receipts {

struct PrinterAnswer {
  int32_t result = -1;            // the driver's result code (1: the printer answered)
  std::vector<int32_t> status;    // the status values read after it (empty when the call failed)
  std::vector<std::string> lines; // its return values, Windows-1252
  std::string function;           // the driver function called
};

// The call never reached the driver; the text says why, in Portuguese.
struct PrinterNotCalled : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The printer's witnesses of a receipt; each one empty when it could not be read.
struct DocumentWitnesses {
  std::optional<int64_t> coo;        // document counter
  std::optional<int64_t> open;       // a fiscal receipt is open (1) or not (0)
  std::optional<int64_t> items;      // items of the open receipt
  std::optional<int64_t> cancelled;  // cancelled receipts
  std::optional<int64_t> subtotal;   // the open receipt's subtotal, cents
  std::optional<int64_t> paid;       // paid in the last closed receipt, cents

  // coo, open and cancelled are what settlement needs.
  bool Readable() const { return coo && open && cancelled; }
  nlohmann::json ToJson() const;
  static DocumentWitnesses FromJson(const nlohmann::json& doc);
};

class ReceiptPrinter {
 public:
  virtual ~ReceiptPrinter() = default;
  // Runs one command-table row. Throws PrinterNotCalled when the driver was not called.
  virtual PrinterAnswer Call(int32_t number, const std::vector<std::string>& params) = 0;
  virtual DocumentWitnesses Witnesses() = 0;
};

// The status values of a status line ("6,0,0" or "21,2,0,1"); empty when it holds none.
std::vector<int32_t> StatusValues(const std::string& line);

// A money answer of the printer (14 digits of cents); nullopt when it is not one.
std::optional<int64_t> CentsAnswer(const std::vector<std::string>& lines);

}  // namespace kelunord::receipts
