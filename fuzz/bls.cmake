# BLS public-key and signature decoding.
zarn_add_fuzzer(bls_public_key SOURCES ${CMAKE_CURRENT_LIST_DIR}/bls_public_key_fuzz.cpp DEPS zarn-bls)
zarn_add_fuzzer(bls_signature SOURCES ${CMAKE_CURRENT_LIST_DIR}/bls_signature_fuzz.cpp DEPS zarn-bls)
