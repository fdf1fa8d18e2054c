#include "http/keys/key_log.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/durable_file.h"

namespace kelunord::http {
namespace {

using nlohmann::json;

[[noreturn]] void NoLog() { throw std::system_error(std::make_error_code(std::errc::io_error), "log"); }

}  // namespace

KeyLine ParseKeyLine(const std::string& text) {
  KeyLine line;
  line.reply.code = 500;  // a done line that does not say
  const json record = json::parse(text, nullptr, false);
  if (!record.is_object()) return line;
  if (record.contains("call") && record["call"].is_number_unsigned()) line.call = record["call"].get<uint64_t>();
  const std::string state = record.contains("state") && record["state"].is_string() ? record["state"].get<std::string>() : "";
  if (state == "call") line.kind = KeyLine::Kind::Call;
  if (!record.contains("key") || !record["key"].is_string()) return line;
  line.key = record["key"].get<std::string>();
  line.kind = state == "started"    ? KeyLine::Kind::Started
              : state == "done"     ? KeyLine::Kind::Done
              : state == "released" ? KeyLine::Kind::Released
                                    : KeyLine::Kind::Other;
  line.body = record.value("body", "");
  line.number = record.value("number", -1);
  line.hasCreated = record.contains("created") && record["created"].is_number_integer();
  if (line.hasCreated) line.created = record["created"].get<int64_t>();
  if (record.contains("witness") && record["witness"].is_object()) line.witness = record["witness"].dump();
  line.reply = {record.value("code", 500), record.value("reply", "")};
  if (record.contains("settled") && record["settled"].is_object()) {
    line.settled = record["settled"].dump();
    line.settledAt = record.value("settledAt", int64_t{0});
  }
  return line;
}

std::string StartLine(const std::string& key, const std::string& body, int32_t number, int64_t created,
                      const std::string& witness, uint64_t call) {
  json line{{"key", key}, {"body", body}, {"number", number}, {"created", created}, {"state", "started"}};
  if (!witness.empty()) line["witness"] = json::parse(witness, nullptr, false);
  if (call) line["call"] = call;
  return line.dump() + "\n";
}

std::string DoneLine(const std::string& key, const std::string& body, int32_t number, int64_t created,
                     const RecordedReply& reply, const std::string& settled, int64_t settledAt) {
  json line{{"key", key},     {"body", body},       {"number", number},     {"created", created},
            {"state", "done"}, {"code", reply.code}, {"reply", reply.body}};
  if (!settled.empty()) {
    line["settled"] = json::parse(settled, nullptr, false);
    line["settledAt"] = settledAt;
  }
  return line.dump() + "\n";
}

std::string ReleasedLine(const std::string& key) { return json{{"key", key}, {"state", "released"}}.dump() + "\n"; }

std::string SettledNotRunLine(const std::string& key, const std::string& body, int32_t number, int64_t created,
                              const std::string& settled, int64_t settledAt) {
  return json{{"key", key},         {"body", body},
              {"number", number},   {"created", created},
              {"state", "released"}, {"settled", json::parse(settled, nullptr, false)},
              {"settledAt", settledAt}}
             .dump() +
         "\n";
}

std::string CallLine(uint64_t call) { return json{{"state", "call"}, {"call", call}}.dump() + "\n"; }

KeyLog::KeyLog(const std::filesystem::path& dir, const LineVisitor& visit) : path_(dir / kKeyLogName) {
  uint64_t complete = 0;  // end of the last complete line
  {
    std::ifstream in(path_, std::ios::binary);
    std::string text;
    while (std::getline(in, text)) {
      // No newline: cut short. A zero byte: the log's room ahead of its end,
      // or a tail that never reached the disk whole (see append_log.h).
      if (in.eof() || text.find('\0') != std::string::npos) break;
      const uint64_t length = text.size() + 1;
      visit(ParseKeyLine(text), complete, length);
      complete += length;
    }
  }
  file_ = std::make_unique<platform::AppendLog>(path_, complete);
  durableUpTo_ = complete;
}

uint64_t KeyLog::Append(const std::string& line) {
  if (!file_) NoLog();
  return file_->Append(line);
}

void KeyLog::MakeDurable(uint64_t end) {
  if (durableUpTo_ >= end) return;  // a flush for another line took it along
  if (!file_) NoLog();
  const uint64_t size = file_->Size();
  file_->Flush();
  ++flushes_;
  durableUpTo_ = size;
}

std::string KeyLog::ReadAt(uint64_t offset, uint64_t length) const {
  return file_ ? file_->ReadAt(offset, length) : std::string();
}

void KeyLog::Replace(const std::string& text) {
  if (!file_) NoLog();
  // The old log is closed while the new one takes its name (Windows renames
  // over no open file), and reopened as it was should that fail.
  const uint64_t oldSize = file_->Size();
  file_.reset();
  try {
    platform::WriteFileDurably(path_, text);
  } catch (const std::system_error&) {
    // Failed before the rename (the old log is whole), or after it (only
    // the directory's flush: the new log is in place). The new log is never
    // longer than the old one, and of the same length only with the same lines.
    std::error_code ec;
    if (std::filesystem::file_size(path_, ec) != text.size() || ec) {
      file_ = std::make_unique<platform::AppendLog>(path_, oldSize);
      throw;
    }
  }
  file_ = std::make_unique<platform::AppendLog>(path_, text.size());
  durableUpTo_ = text.size();
}

}  // namespace kelunord::http
