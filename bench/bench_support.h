#pragma once
// What the process benchmarks share: a throw-away prefix, the real monitor as
// a child process, its CPU time, and a client that waits on directory events.
#include "bench_measure.h"
#include "bench_prefix.h"
#include "bench_process.h"
