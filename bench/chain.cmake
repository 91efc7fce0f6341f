# Chain components: RewardChainBlock parsing beside the raw blst point checks it makes, and the
# Foliage header hash beside SHA-256 of its wire bytes.
zarn_add_bench(chain SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_chain.cpp DEPS zarn-protocol zarn-bls blst::blst)
target_include_directories(bench_chain PRIVATE ${PROJECT_SOURCE_DIR}/zarn-protocol/tests)
