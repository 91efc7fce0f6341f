# The BLS classes of the module (G1Element, G2Element, GTElement, PrivateKey, AugSchemeMPL).
target_sources(zarnext PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src/bls_classes.cpp)
target_link_libraries(zarnext PRIVATE zarn-bls)
