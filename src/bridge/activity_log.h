#pragma once
// The activity log "KelunordMonitor.log" (beside the executable on Windows, in
// the prefix on Linux), and its lines.
#include <cstdint>
#include <string>

namespace kelunord::bridge {

namespace logtext {
inline constexpr const char* kAbrindo = "Abrindo Arquivo...........: ";
inline constexpr const char* kDataHora = "Data E Hora do Arquivo....: ";
inline constexpr const char* kConteudo = "Conteudo do arquivo.......: ";
inline constexpr const char* kDeletadoSim = "Arquivo deletado..........: SIM";
inline constexpr const char* kDeletadoNao = "Arquivo deletado..........: NAO";
inline constexpr const char* kSeparador = "...................................................";
inline constexpr const char* kCod001 = "Erro de leitura ..........: COD001";
inline constexpr const char* kCod002 = "Erro de leitura ..........: COD002";
inline constexpr const char* kCod003 = "Erro de leitura ..........: COD003";
inline constexpr const char* kCod004 = "Erro ao gravar arquivo ...: COD004";
// No room for the answer: the request is left for a later cycle, unexecuted.
inline constexpr const char* kCod005 = "Erro ao gravar arquivo ...: COD005";
// A command file over the size bound, with its size in bytes; removed unexecuted.
inline constexpr const char* kMuitoGrande = "Arquivo muito grande......: ";
// After a write failure's line when the disk is full.
inline constexpr const char* kDiscoCheio = " - disco cheio";
// Before an entry that repeats a failure: how many repeats were kept quiet.
inline constexpr const char* kRepetidas = "Falhas repetidas..........: ";
}  // namespace logtext

class ActivityLog {
 public:
  // The log file of the running program: platform::ActivityLogDir().
  ActivityLog();
  explicit ActivityLog(std::string path) : path_(std::move(path)) {}

  // Appends the line and CR LF. A failure loses the line and nothing else.
  // With a size limit, a log that the line would take past it is renamed
  // first to ".1" (".1" to ".2", up to kKeptOldLogs; the oldest goes) and the
  // line starts a new one.
  void Write(const std::string& line) const noexcept;
  const std::string& Path() const { return path_; }

  // The size limit of every activity log of the process, in bytes; 0 (the
  // default) lets it grow, as where the system rotates it (logrotate).
  static void SetSizeLimit(uint64_t bytes) noexcept;
  static constexpr int kKeptOldLogs = 3;

 private:
  std::string path_;
};

}  // namespace kelunord::bridge
