/*
 * Turns a bridge outcome into the JSON text clients receive: the status line is split into
 * numbers, return lines are converted from Windows-1252 to UTF-8, and the error text is added when
 * there is one.
 */
#include "http/api/outcome_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/text_1252.h"

namespace kelunord::http {

using nlohmann::json;

std::string OutcomeJson(const BridgeOutcome& outcome, double ms) {
  json status = json::array();
  // The values the status line carries: comma-separated, or three-digit groups in the legacy shape.
  const std::string& line = outcome.statusLine;
  // "6,0,12" gives [6,0,12], and "006000012" gives the same through the groups. A lone "6" comes
  // here too, since its length is no multiple of three. An empty line yields an empty array.
  if (line.find(',') != std::string::npos || line.size() % 3 != 0) {
    size_t start = 0;
    for (;;) {
      size_t comma = line.find(',', start);
      status.push_back(std::stoi(line.substr(start, comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  } else {
    for (size_t i = 0; i < line.size(); i += 3) status.push_back(std::stoi(line.substr(i, 3)));
  }
  json lines = json::array();
  for (const auto& l : outcome.returnLines) lines.push_back(platform::Windows1252ToUtf8(l));
  json answer{{"ok", outcome.ok},
              {"status", status},
              {"statusLine", outcome.statusLine},
              {"return", lines},
              {"function", outcome.function},
              {"ms", std::round(ms * 1000) / 1000}};
  if (!outcome.returnError.empty()) answer["return_error"] = outcome.returnError;  // the call ran all the same
  return answer.dump();
}

}  // namespace kelunord::http
