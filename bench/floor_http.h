#pragma once
// The Windows build's HTTP floor under Wine (bench_floor.exe): a server
// library answering every POST at once with a fixed JSON body. It calls no
// driver, so it is a lower floor than the Linux one (fair_floors.h).
namespace kelunord::bench {

// Serves on 127.0.0.1:port until the process ends.
void ServeFixedJson(int port);

}  // namespace kelunord::bench
