#pragma once
// How the benchmarks start and end programs, natively or under Wine.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kelunord::bench {

// $WINEPREFIX; throws when it is not set.
std::string WinePrefixDir();

// Starts argv[0] (searched in PATH) with `env` added, its output into `log`.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
            const std::filesystem::path& log);

// SIGTERM and wait; SIGKILL after 5 s. Nothing for pid <= 0.
void End(pid_t pid);

// The environment of a Wine program, quiet and without the .NET and HTML
// prompts.
std::vector<std::pair<std::string, std::string>> WineEnv();
// $KELUNORD_WINE, else wine64.
std::string WineLoader();
// $KELUNORD_BENCH_WINDOWS_BIN; throws when it is not set.
const char* WindowsBin();

}  // namespace kelunord::bench
