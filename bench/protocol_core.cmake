# SpendBundle parse / write / content hash beside the raw blst G2 decode and a copy of the bytes.
# Run: build/bench/bench_protocol_core --benchmark_enable_random_interleaving=true
#      --benchmark_repetitions=9 (Release build, pinned with taskset).
zarn_add_bench(protocol_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_protocol_core.cpp
  DEPS zarn-protocol blst::blst)
