#!/usr/bin/env python3
"""Measures the same benchmark bodies with hwsuite's `--bench` and with Google Benchmark.

Five bodies, written once and compiled into both programs at -O2 (static): an empty body, an
add of two integers that the compiler must not fold, a sum of 1,000 integers, a busy loop of
1 µs and a sleep of 1 ms. Each program runs --rounds times, the two interleaved; for every body
the table shows each side's median of its per-run figures (Google Benchmark's wall time, its
CPU time in brackets: on a loaded machine the two part, and the wall time is the figure), hwsuite's spread beside its median,
and whether hwsuite's median is within 10 % of Google Benchmark's (or within 0.2 ns below
2 ns), and its spread below its median for a body over 1 ns.

hwsuite's side links build/release's libraries (`cmake --workflow --preset release` first).
Google Benchmark comes from Debian's libbenchmark-dev; without it the script says so and
measures hwsuite alone. Not part of the CI's pass or fail; the load average is printed.

Usage: python3 bench/bench_bodies.py [--rounds N]
"""

import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
RELEASE = ROOT / "build" / "release"
WORK = ROOT / "build" / "bench-bodies"

COMMON = r"""
#include <time.h>
#include <cstdint>
#include <numeric>
#include <vector>

namespace bodies {
// Hides a value from the optimiser: it may have changed.
inline void opaque(int& value) { asm volatile("" : "+r"(value)); }
inline void keep(int value) { asm volatile("" : : "r,m"(value) : "memory"); }
inline std::int64_t now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}
inline void empty() {}
inline void add() {
  int a = 1;
  int b = 2;
  opaque(a);
  opaque(b);
  keep(a + b);
}
// Out of line, so that both programs run the same code: inlined, the compiler vectorised it
// in one program's loop and not in the other's, which measured the compilers' choices.
[[gnu::noinline]] inline void sum(const std::vector<int>& values) {
  keep(std::accumulate(values.begin(), values.end(), 0));
}
inline void busy_microsecond() {
  const std::int64_t start = now();
  while (now() - start < 1'000) {
  }
}
inline void sleep_millisecond() {
  timespec t{0, 1'000'000};
  nanosleep(&t, nullptr);
}
inline std::vector<int> thousand() {
  std::vector<int> values(1000);
  std::iota(values.begin(), values.end(), 1);
  return values;
}
}  // namespace bodies
"""

HWSUITE_SOURCE = COMMON + r"""
#include <hwsuite/hwsuite.h>

HW_BENCH(empty, bench) { bench.iter([] { bodies::empty(); }); }
HW_BENCH(add, bench) { bench.iter([] { bodies::add(); }); }
HW_BENCH(sum_1000, bench) {
  const std::vector<int> values = bodies::thousand();
  bench.iter([&] { bodies::sum(values); });
}
HW_BENCH(busy_1us, bench) { bench.iter([] { bodies::busy_microsecond(); }); }
HW_BENCH(sleep_1ms, bench) { bench.iter([] { bodies::sleep_millisecond(); }); }
"""

PEER_SOURCE = COMMON + r"""
#include <benchmark/benchmark.h>

static void empty(benchmark::State& state) {
  for (auto _ : state) bodies::empty();
}
static void add(benchmark::State& state) {
  for (auto _ : state) bodies::add();
}
static void sum_1000(benchmark::State& state) {
  const std::vector<int> values = bodies::thousand();
  for (auto _ : state) bodies::sum(values);
}
static void busy_1us(benchmark::State& state) {
  for (auto _ : state) bodies::busy_microsecond();
}
static void sleep_1ms(benchmark::State& state) {
  for (auto _ : state) bodies::sleep_millisecond();
}
BENCHMARK(empty);
BENCHMARK(add);
BENCHMARK(sum_1000);
BENCHMARK(busy_1us);
BENCHMARK(sleep_1ms);
BENCHMARK_MAIN();
"""

BODIES = ("empty", "add", "sum_1000", "busy_1us", "sleep_1ms")


def build():
    WORK.mkdir(parents=True, exist_ok=True)
    ours = WORK / "hwsuite_bodies"
    (WORK / "hwsuite_bodies.cpp").write_text(HWSUITE_SOURCE)
    subprocess.run(["g++", "-std=c++20", "-O2", "-static", "-I", str(ROOT / "include"),
                    str(WORK / "hwsuite_bodies.cpp"), str(RELEASE / "libhwsuite_main.a"),
                    str(RELEASE / "libhwsuite.a"), "-o", str(ours)], check=True)
    peer = None
    if pathlib.Path("/usr/include/benchmark/benchmark.h").exists():
        peer = WORK / "peer_bodies"
        (WORK / "peer_bodies.cpp").write_text(PEER_SOURCE)
        subprocess.run(["g++", "-std=c++20", "-O2", str(WORK / "peer_bodies.cpp"),
                        "-lbenchmark", "-lpthread", "-o", str(peer)], check=True)
    else:
        print("note: Google Benchmark (libbenchmark-dev) is missing: hwsuite alone")
    return ours, peer


def run_ours(program):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "UNSTABLE_OPTIONS_ALLOWED": "1"}
    done = subprocess.run([str(program), "--bench", "-Zunstable-options", "--format", "json"],
                          env=env, check=True, capture_output=True, text=True)
    figures = {}
    for line in done.stdout.splitlines():
        event = json.loads(line)
        if event.get("type") == "bench" and event.get("event") == "ok":
            figures[event["name"]] = (float(event["median"]), float(event["deviation"]))
    return figures


def run_peer(program):
    done = subprocess.run([str(program), "--benchmark_format=json"], check=True,
                          capture_output=True, text=True)
    figures = {}
    for entry in json.loads(done.stdout)["benchmarks"]:
        assert entry["time_unit"] == "ns", entry
        figures[entry["name"]] = (float(entry["real_time"]), float(entry["cpu_time"]))
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    options = parser.parse_args()
    ours_program, peer_program = build()
    ours = {body: [] for body in BODIES}
    peers = {body: [] for body in BODIES}
    for _ in range(options.rounds):
        for body, figure in run_ours(ours_program).items():
            ours[body].append(figure)
        if peer_program:
            for body, figure in run_peer(peer_program).items():
                peers[body].append(figure)
    print(f"load average: {' '.join(f'{x:.2f}' for x in os.getloadavg())}; "
          f"{options.rounds} interleaved rounds, medians")
    print()
    print("| body | hwsuite ns/iter (+/- spread) | Google Benchmark ns/iter (CPU) | ratio | goal |")
    print("|---|---|---|---|---|")
    for body in BODIES:
        median = statistics.median(m for m, _ in ours[body])
        spread = statistics.median(d for _, d in ours[body])
        if peers[body]:
            peer = statistics.median(real for real, _ in peers[body])
            peer_cpu = statistics.median(cpu for _, cpu in peers[body])
            close = abs(median - peer) <= (0.2 if peer < 2 else 0.1 * peer)
            tight = median <= 1 or spread < median
            verdict = "met" if close and tight else "not met"
            print(f"| {body} | {median:,.2f} (+/- {spread:,.2f}) | {peer:,.2f} | "
                  f"{median / peer if peer else float('nan'):.3f} | {verdict} |")
        else:
            print(f"| {body} | {median:,.2f} (+/- {spread:,.2f}) | - | - | - |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
