// Appending and walking 20-byte records (the sound registry's size) in TData against
// std::vector of the same record.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/uData.h"

namespace {

// Five 32-bit fields leave no padding, so sizeof gives the 20 bytes passed to SetItemSize.
struct TRec20 {
  std::uint32_t a, b, c, d, e;
};

void TDataAppend(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    // Made inside the timed loop, so growing from empty and the destruction count in every
    // iteration.
    TData data;
    data.SetItemSize(sizeof(TRec20));
    for (int i = 0; i < n; ++i) {
      auto* r = static_cast<TRec20*>(data.Add());
      r->a = std::uint32_t(i);
    }
    benchmark::DoNotOptimize(data.Get(n - 1));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void VectorAppend(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    std::vector<TRec20> data;
    // No reserve, so reallocation is part of the cost; all five fields are written, against one in
    // TDataAppend.
    for (int i = 0; i < n; ++i) data.push_back(TRec20{std::uint32_t(i), 0, 0, 0, 0});
    benchmark::DoNotOptimize(data.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void TDataWalk(benchmark::State& state) {
  const int n = int(state.range(0));
  TData data;
  data.SetItemSize(sizeof(TRec20));
  data.SetCount(n);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    void* p = data.GetFirst();
    // The count ends the walk, so what GetNext leaves in p after the last record is never read.
    for (int i = 0; i < data.Count(); ++i) {
      sum += static_cast<TRec20*>(p)->a;
      data.GetNext(p);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

// 65536 records of 20 bytes, 1310720 bytes in all.
BENCHMARK(TDataAppend)->Arg(1 << 16);
BENCHMARK(VectorAppend)->Arg(1 << 16);
BENCHMARK(TDataWalk)->Arg(1 << 16);
BENCHMARK_MAIN();
