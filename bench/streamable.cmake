# SHA-256 against libcrypto's one-shot SHA256(), get_hash, and parse/stream of a record with a list
# of records. Run: build/bench/bench_streamable (Release build).
zarn_add_bench(streamable
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_streamable.cpp
  DEPS zarn-protocol OpenSSL::Crypto)
target_include_directories(bench_streamable PRIVATE ${PROJECT_SOURCE_DIR}/zarn-protocol/tests)
