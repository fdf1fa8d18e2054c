/*
 * Turns the printer's witnesses into JSON and back, and reads its textual answers strictly: text
 * that does not fit gives an empty result, not a partial one.
 */
#include "receipts/receipt_printer.h"

#include <cctype>

namespace kelunord::receipts {

namespace {
// Same order as the `values` arrays below, which are matched by index. These names are also the
// keys stored in the journal's "w", so renaming one loses it from existing lines.
constexpr const char* kNames[] = {"coo", "open", "items", "cancelled", "subtotal", "paid"};
}

// An unread witness is left out, while a zero is written: open = 0 must stay distinct from
// unknown.
nlohmann::json DocumentWitnesses::ToJson() const {
  nlohmann::json doc = nlohmann::json::object();
  const std::optional<int64_t>* values[] = {&coo, &open, &items, &cancelled, &subtotal, &paid};
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (*values[i]) doc[kNames[i]] = **values[i];
  return doc;
}

DocumentWitnesses DocumentWitnesses::FromJson(const nlohmann::json& doc) {
  DocumentWitnesses w;
  std::optional<int64_t>* values[] = {&w.coo, &w.open, &w.items, &w.cancelled, &w.subtotal, &w.paid};
  if (!doc.is_object()) return w;
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (doc.contains(kNames[i]) && doc[kNames[i]].is_number_integer()) *values[i] = doc[kNames[i]].get<int64_t>();
  return w;
}

std::vector<int32_t> StatusValues(const std::string& line) {
  std::vector<int32_t> values;
  size_t at = 0;
  while (at < line.size()) {
    size_t comma = line.find(',', at);
    if (comma == std::string::npos) comma = line.size();
    const std::string part = line.substr(at, comma - at);
    // Nine digits at most fit an int32_t. One bad part empties the whole result: "6,x,0" gives {},
    // "21,2,0,1" four values.
    if (part.empty() || part.size() > 9) return {};
    for (unsigned char c : part)
      if (!std::isdigit(c)) return {};
    values.push_back(static_cast<int32_t>(std::stol(part)));
    at = comma + 1;
  }
  return values;
}

std::optional<int64_t> CentsAnswer(const std::vector<std::string>& lines) {
  if (lines.empty()) return std::nullopt;
  std::string text = lines.front();
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  // Eighteen digits fit an int64_t; "00000000001234" gives 1234.
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (unsigned char c : text)
    if (!std::isdigit(c)) return std::nullopt;
  return std::stoll(text);
}

}  // namespace kelunord::receipts
