# Program readers, writers and tree hashing over a 1 MiB program.
zarn_add_bench(serde
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_serde.cpp
  DEPS kesp-utils veriz)
