# BLS: the zarn-bls operations beside the raw blst call sequences they wrap.
zarn_add_bench(bls SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_bls.cpp DEPS zarn-bls)
