# Operators: integer and string families on small and large operands (the small-integer path
# beside the GMP path), and the ECDSA and BLS operators beside the raw library calls they wrap.
zarn_add_bench(ops SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_ops.cpp
  DEPS veriz blst::blst secp256k1::secp256k1 OpenSSL::Crypto)
target_include_directories(bench_ops PRIVATE ${PROJECT_SOURCE_DIR}/veriz/tests)
