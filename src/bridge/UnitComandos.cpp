#include "bridge/UnitComandos.h"

#include <exception>

#include "bridge/command_table.h"
#include "bridge/legacy_translation.h"
#include "bridge/request_parser.h"
#include "platform/files.h"

namespace kelunord::bridge {
namespace {

const char* const kStatusFile = "Status.txt";
const char* const kReturnFile = "Retorno.txt";
const char* const kLegacyReturnTmp = "retorno.tmp";
const char* const kLegacyReturnFile = "retorno.txt";

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string ThreeDigits(int32_t v) {
  std::string s = "000" + std::to_string(v);
  return s.substr(s.size() - 3);
}

}  // namespace

std::string StatusLine(int32_t result, bool legacyMode, bool extendedStatus,
                       const std::array<int32_t, 4>& values) {
  if (result != driver::kSuccess) return legacyMode ? "006016000" : "0,0,0";
  const size_t count = extendedStatus ? 4 : 3;
  std::string line;
  for (size_t i = 0; i < count; ++i) {
    if (legacyMode) {
      line += ThreeDigits(values[i]);
    } else {
      if (i) line += ",";
      line += std::to_string(values[i]);
    }
  }
  return line;
}

CommandBridge::CommandBridge(const driver::DriverApi& api, ActivityLog log) : api_(api), log_(std::move(log)) {}

void CommandBridge::ProcessCommandFiles(const std::string& watchDir) {
  if (platform::FileExists(WatchPath(watchDir, kCurrentCommandFile))) HandleCurrentRequest(watchDir);
  if (platform::FileExists(WatchPath(watchDir, kLegacyCommandFile))) HandleLegacyRequest(watchDir);
}

void CommandBridge::HandleCurrentRequest(const std::string& watchDir) {
  try {
    char name[] = "Retorno.txt";
    api_.Kelunord_FI_SetReturnFileName(name);
    flags_.legacyMode = false;
    std::string text = ReadCommandFile(watchDir, std::string("\\") + kCurrentCommandFile);
    if (text.empty()) return;
    ParseRequest(text, cmd_);
    Dispatch(watchDir);
  } catch (const std::exception&) {
    Log(logtext::kCod003);  // the request is dropped; the client finds no reply
  }
}

void CommandBridge::HandleLegacyRequest(const std::string& watchDir) {
  try {
    char name[] = "Retorno.tmp";
    api_.Kelunord_FI_SetReturnFileName(name);
    flags_.legacyMode = true;
    std::string text = ReadCommandFile(watchDir, std::string("\\") + kLegacyCommandFile);
    if (text.empty()) return;
    text = text.size() <= 2 ? std::string() : text.substr(2);  // the two framing characters
    int fieldCount = ParseRequest(text, cmd_);
    TranslateLegacy(*this, watchDir, fieldCount);
  } catch (const std::exception&) {
    Log(logtext::kCod002);
  }
}

std::string CommandBridge::ReadCommandFile(const std::string& watchDir, const std::string& name) {
  cmd_.ClearParams();
  platform::DeleteFileAt(WatchPath(watchDir, kStatusFile));
  platform::DeleteFileAt(WatchPath(watchDir, kReturnFile));
  const std::string path = watchDir + name;
  Log(logtext::kAbrindo + Quoted(name.substr(1)) + "\r\n" + logtext::kDataHora +
      Quoted(platform::FileModifiedText(path)));
  std::string text;
  try {
    text = ToRequestText(platform::ReadFileShared(path));
  } catch (const platform::FileOpenError&) {
    Log(std::string(logtext::kCod001) + "\r\n" + logtext::kSeparador);
    throw;  // never opened: the caller logs its own line; the file stays for the next cycle
  } catch (const platform::FileIoError&) {
    Log(std::string(logtext::kCod001) + "\r\n" + logtext::kSeparador);
    return {};  // opened but not read whole: dropped now, read again next cycle
  }
  Log(logtext::kConteudo + Quoted(text));
  if (platform::DeleteFileAt(path)) {
    Log(logtext::kDeletadoSim);
  } else {
    Log(logtext::kDeletadoNao);
    text.clear();  // a file that stays would be executed twice
  }
  Log(logtext::kSeparador);
  return text;
}

int32_t CommandBridge::Dispatch(const std::string& watchDir) {
  const CommandRow* row = FindCommandRow(cmd_.Numero);
  if (!row) {
    WriteStatusReply(-1, watchDir);
    return -1;
  }
  if (row->function == driver::DriverFnId::Kelunord_FI_HabilitaDesabilitaRetornoEstendidoMFD)
    flags_.extendedStatus = cmd_.Param(1) == "1";  // whole text: "01" or " 1" clear it
  int32_t result = row->invoke(api_, cmd_);
  WriteStatusReply(result, watchDir);
  return result;
}

void CommandBridge::WriteStatusReply(int32_t result, const std::string& watchDir) {
  std::array<int32_t, 4> values{0, 0, 0, 0};
  if (result == driver::kSuccess) {
    if (flags_.extendedStatus)
      api_.Kelunord_FI_RetornoImpressoraMFD(&values[0], &values[1], &values[2], &values[3]);
    else
      api_.Kelunord_FI_RetornoImpressora(&values[0], &values[1], &values[2]);
  }
  // A legacy client reads retorno.txt as soon as Status.txt appears, so the
  // return values are in place before the status that announces them.
  if (result == driver::kSuccess && flags_.legacyMode) RewriteLegacyReturn(watchDir);
  WriteStatusFile(watchDir, StatusLine(result, flags_.legacyMode, flags_.extendedStatus, values));
}

void CommandBridge::WriteStatusFile(const std::string& watchDir, const std::string& line) {
  platform::WriteFileReplacing(WatchPath(watchDir, kStatusFile), line + "\r\n");
}

void CommandBridge::RewriteLegacyReturn(const std::string& watchDir) {
  try {
    platform::DeleteFileAt(WatchPath(watchDir, kLegacyReturnFile));
    std::string text = JoinTextLines(platform::ReadFileBytes(WatchPath(watchDir, kLegacyReturnTmp)), "");
    std::erase(text, ',');
    platform::WriteFileReplacing(WatchPath(watchDir, kLegacyReturnFile), text);
    if (!platform::DeleteFileAt(WatchPath(watchDir, kLegacyReturnTmp)))
      throw platform::FileIoError("cannot delete " + WatchPath(watchDir, kLegacyReturnTmp));
  } catch (const std::exception&) {
    Log(logtext::kCod004);  // Status.txt stays valid
  }
}

}  // namespace kelunord::bridge
