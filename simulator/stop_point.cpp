/*
 * Turns the two key texts into at most one stopping point and tells at which call it is met. For
 * each call Before must run ahead of the work and After behind it, since Before does the counting
 * and After only compares. Without a valid point both answer false.
 */
#include "simulator/stop_point.h"

#include <charconv>

namespace kelunord::simulator {
namespace {

std::optional<int32_t> Integer(std::string_view s) {
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Trailing text refuses the number: "3x" stops at the x, short of the end.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::string_view NextField(std::string_view& rest) {
  const size_t comma = rest.find(',');
  const std::string_view field = rest.substr(0, comma);
  // After the last comma `rest` becomes empty, so missing fields read as empty.
  rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  return field;
}

}  // namespace

std::optional<StopPoint> ParseStopPoint(std::string_view parada, std::string_view falha) {
  if (parada.empty()) return std::nullopt;
  StopPoint p;
  std::string_view rest = parada;
  p.function = std::string(NextField(rest));
  const auto n = Integer(NextField(rest));
  const std::string_view when = NextField(rest);
  // What is left is a label that tells one arming of the same point from the next.
  if (p.function.empty() || !n || *n < 1) return std::nullopt;
  if (when != "antes" && when != "depois") return std::nullopt;
  p.occurrence = *n;
  p.after = when == "depois";
  if (falha.empty()) {
    p.fault = StopFault::Hold;
  } else if (falha == "desligada") {
    p.fault = StopFault::PowerOff;
  } else if (falha == "sem_papel") {
    p.fault = StopFault::PaperOut;
  } else if (falha.substr(0, 10) == "resultado=") {
    // The prefix is ten characters long, so "resultado=-6" leaves "-6".
    const auto code = Integer(falha.substr(10));
    if (!code) return std::nullopt;
    p.fault = StopFault::Result;
    p.result = *code;
  } else {
    return std::nullopt;
  }
  return p;
}

void StopCounter::Configure(std::string_view parada, std::string_view falha) {
  std::string keys = std::string(parada) + '\n' + std::string(falha);
  // Rereading unchanged keys must not lose the count or arm a met point again.
  if (keys == keys_) return;
  keys_ = std::move(keys);
  point_ = ParseStopPoint(parada, falha);
  // Occurrences start at 1, so a point armed between Before and After waits for a later call.
  calls_ = 0;
  met_ = false;
}

bool StopCounter::Before(std::string_view function) {
  if (!point_ || met_ || function != point_->function) return false;
  ++calls_;
  // With "F,2,depois" the second call sets calls_ to 2 here, and After then stops.
  if (point_->after || calls_ != point_->occurrence) return false;
  met_ = true;
  return true;
}

bool StopCounter::After(std::string_view function) {
  if (!point_ || met_ || !point_->after || function != point_->function || calls_ != point_->occurrence)
    return false;
  met_ = true;
  return true;
}

}  // namespace kelunord::simulator
