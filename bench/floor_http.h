#pragma once
// The HTTP floor: the server library the monitor uses, with its settings,
// answering every POST at once with a fixed JSON body. The Linux benchmarks
// run it in a child process; under Wine it runs in bench_floor.exe.
namespace kelunord::bench {

// Serves on 127.0.0.1:port until the process ends.
void ServeFixedJson(int port);

}  // namespace kelunord::bench
