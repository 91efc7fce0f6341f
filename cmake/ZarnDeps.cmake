# Third-party libraries: Debian's packages, and blst built by scripts/install-deps.sh.
set(ZARN_BLST_ROOT "$ENV{ZARN_DEPS_DIR}" CACHE PATH "Folder holding blst-<version>")
if(NOT ZARN_BLST_ROOT)
  set(ZARN_BLST_ROOT /opt/zarnext-deps)
endif()
set(ZARN_BLST_DIR ${ZARN_BLST_ROOT}/blst-0.3.10)
if(NOT EXISTS ${ZARN_BLST_DIR}/lib/libblst.a)
  message(FATAL_ERROR "blst not found in ${ZARN_BLST_DIR}: run scripts/install-deps.sh")
endif()
add_library(blst::blst STATIC IMPORTED GLOBAL)
set_target_properties(blst::blst PROPERTIES
  IMPORTED_LOCATION ${ZARN_BLST_DIR}/lib/libblst.a
  INTERFACE_INCLUDE_DIRECTORIES ${ZARN_BLST_DIR}/include)

find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)

find_library(GMP_LIBRARY NAMES gmp REQUIRED)
find_path(GMP_INCLUDE_DIR NAMES gmp.h REQUIRED)
add_library(gmp::gmp UNKNOWN IMPORTED GLOBAL)
set_target_properties(gmp::gmp PROPERTIES
  IMPORTED_LOCATION ${GMP_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${GMP_INCLUDE_DIR})

find_library(SECP256K1_LIBRARY NAMES secp256k1 REQUIRED)
find_path(SECP256K1_INCLUDE_DIR NAMES secp256k1.h REQUIRED)
add_library(secp256k1::secp256k1 UNKNOWN IMPORTED GLOBAL)
set_target_properties(secp256k1::secp256k1 PROPERTIES
  IMPORTED_LOCATION ${SECP256K1_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${SECP256K1_INCLUDE_DIR})
