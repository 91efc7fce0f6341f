# Third-party libraries: Debian's packages, and blst built by scripts/install-deps.sh.
set(ZARN_BLST_ROOT "$ENV{ZARN_DEPS_DIR}" CACHE PATH "Folder holding blst-<version>")
if(NOT ZARN_BLST_ROOT)
  set(ZARN_BLST_ROOT /opt/zarnext-deps)
endif()
set(ZARN_BLST_DIR ${ZARN_BLST_ROOT}/blst-0.3.10)
if(NOT EXISTS ${ZARN_BLST_DIR}/lib/libblst.a)
  message(FATAL_ERROR "blst not found in ${ZARN_BLST_DIR}: run scripts/install-deps.sh")
endif()
set(blst_library ${ZARN_BLST_DIR}/lib/libblst.a)

# In the fuzz build blst is compiled once more, from the checked source tree that install-deps.sh
# keeps beside the library, with coverage instrumentation (and the sanitizers when they are on), so
# the fuzzers see the branches of its decoders. Its assembly stays uninstrumented.
if(ZARN_LIBFUZZER)
  set(blst_src ${ZARN_BLST_DIR}/src)
  if(EXISTS ${blst_src}/build.sh AND EXISTS ${ZARN_BLST_DIR}/machine-flags)
    set(blst_out ${CMAKE_BINARY_DIR}/blst-instrumented)
    # The same machine-chosen code paths as the cached build (build.sh itself picks ADX).
    file(READ ${ZARN_BLST_DIR}/machine-flags blst_machine_flags)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZARN_BLST_DIR}/machine-flags)
    separate_arguments(blst_machine_flags UNIX_COMMAND "${blst_machine_flags}")
    set(blst_cflags -O2 -g -fno-builtin -fPIC -fsanitize=fuzzer-no-link)
    if(ZARN_SANITIZE)
      list(APPEND blst_cflags
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    endif()
    list(JOIN blst_cflags " " blst_cflags)
    # Written only when it changes, so a change of compiler or flags rebuilds the library.
    file(CONFIGURE OUTPUT ${blst_out}/build-config.txt
      CONTENT "CC=${CMAKE_C_COMPILER}\nCFLAGS=${blst_cflags}\nflags=${blst_machine_flags}\n")
    add_custom_command(OUTPUT ${blst_out}/libblst.a
      COMMAND ${CMAKE_COMMAND} -E env CC=${CMAKE_C_COMPILER} CFLAGS=${blst_cflags}
        sh ${blst_src}/build.sh ${blst_machine_flags}
      WORKING_DIRECTORY ${blst_out}
      DEPENDS ${ZARN_BLST_DIR}/.stamp ${blst_out}/build-config.txt
      COMMENT "Building blst with coverage instrumentation"
      VERBATIM)
    add_custom_target(blst-instrumented DEPENDS ${blst_out}/libblst.a)
    set(blst_library ${blst_out}/libblst.a)
  else()
    message(WARNING "no blst source tree in ${ZARN_BLST_DIR} (made by an older "
      "scripts/install-deps.sh): the fuzz harnesses link the uninstrumented blst; "
      "rerun scripts/install-deps.sh")
  endif()
endif()

add_library(blst::blst STATIC IMPORTED GLOBAL)
set_target_properties(blst::blst PROPERTIES
  IMPORTED_LOCATION ${blst_library}
  INTERFACE_INCLUDE_DIRECTORIES ${ZARN_BLST_DIR}/include)
if(TARGET blst-instrumented)
  add_dependencies(blst::blst blst-instrumented)
endif()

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
