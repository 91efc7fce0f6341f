# FullBlock from_bytes, to_bytes, get_hash and header_hash beside their floors (raw blst point
# checks and memcpy, SHA-256 of the same bytes). Run: build/bench/bench_blocks (Release build).
zarn_add_bench(blocks SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_blocks.cpp DEPS zarn-protocol zarn-bls blst::blst)
target_include_directories(bench_blocks PRIVATE ${PROJECT_SOURCE_DIR}/zarn-protocol/tests)
