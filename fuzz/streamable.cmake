# The wire-form parsers of zarn-traits and zarn-protocol, over the example records of
# zarn-protocol/tests. Seed corpus: fuzz/corpus/streamable/: a selector byte (0 TestCoin, 1 Kitchen,
# 2 Renamed, 3 ToySpend, 4 CoinList) then valid encodings, their truncations, flipped flag bytes and
# huge declared counts.
zarn_add_fuzzer(streamable
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/streamable_fuzz.cpp
  DEPS zarn-protocol)
target_include_directories(fuzz_streamable PRIVATE ${PROJECT_SOURCE_DIR}/zarn-protocol/tests)
