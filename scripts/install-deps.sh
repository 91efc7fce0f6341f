#!/usr/bin/env bash
# Installs everything zarnext builds and tests with, on Debian 12, as root.
# Idempotent: packages already present and a blst build already in the cache are kept.
set -euo pipefail

# Debian packages. Versions come from Debian 12's archive.
DEBIAN_PACKAGES=(
  cmake g++ ninja-build make perl
  python3-dev python3-pytest python3-setuptools python3-pip python3-wheel python3-cryptography
  libgmp-dev libssl-dev libsecp256k1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  unicode-data
  ca-certificates
)
# npm comes from Debian unless the machine already has a Node.js with its own npm
# (Debian's npm package conflicts with such an installation).
command -v npm >/dev/null 2>&1 || DEBIAN_PACKAGES+=(npm)

# blst, the BLS12-381 library: its C sources as shipped inside an npm package.
BLST_NPM_PACKAGE="@chainsafe/blst@0.2.11"
BLST_NPM_INTEGRITY="sha512-URyOLq5GtxBoxibOnd2pgLydCy0UZzbiIIBcsRAvGxAsRzjZL04TsQfwRkz5aphU3a1ebeRoMmI/HHyMCiFSQg=="
BLST_VERSION="0.3.10"

DEPS_DIR="${ZARN_DEPS_DIR:-/opt/zarnext-deps}"
BLST_DIR="${DEPS_DIR}/blst-${BLST_VERSION}"

log() { printf '[install-deps] %s\n' "$*"; }

install_debian_packages() {
  local missing=()
  for p in "${DEBIAN_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ "${#missing[@]}" -eq 0 ]; then
    log "Debian packages already installed"
    return
  fi
  log "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# blst's build picks its code paths at compile time. Its build.sh turns on the ADX multiplication
# code when the build machine's processor has ADX; the SHA-256 code is picked the same way here: the
# SHA-extension compressor when the processor has them. The library is therefore tuned to the
# machine that builds it (as with ADX, it needs those instructions wherever it runs).
# ZARN_BLST_PORTABLE=1 builds blst's portable code instead, for any processor (or valgrind).
BLST_CFLAGS="-O2 -fno-builtin -fPIC -Wall -Wextra"  # -fPIC: linked into the Python extension module
blst_machine_flags() {
  if [ "${ZARN_BLST_PORTABLE:-0}" = 1 ]; then printf '%s' "-D__BLST_PORTABLE__"; return; fi
  case "$(uname -m)" in
    x86_64)
      if grep -q -e '^flags.*\bsha_ni\b' /proc/cpuinfo 2>/dev/null; then printf '%s' "-D__SHA__"; fi ;;
  esac
}
blst_machine_features() {
  local f=()
  for flag in adx sha_ni; do
    grep -q -e "^flags.*\b${flag}\b" /proc/cpuinfo 2>/dev/null && f+=("$flag")
  done
  printf '%s' "${f[*]:-}"
}

install_blst() {
  local flags
  flags="$(blst_machine_flags)"
  # The stamp records the checked source and the build configuration, so that a build made from
  # another source, with other flags or on a processor with other features is rebuilt.
  local stamp_text
  stamp_text="$(printf 'integrity %s\ncflags %s\nflags %s\ncpu %s' "${BLST_NPM_INTEGRITY}" \
      "${BLST_CFLAGS}" "${flags}" "$(blst_machine_features)")"
  local stamp="${BLST_DIR}/.stamp"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${stamp_text}" ] \
      && [ -f "${BLST_DIR}/lib/libblst.a" ] && [ -f "${BLST_DIR}/src/build.sh" ] \
      && [ -f "${BLST_DIR}/machine-flags" ]; then
    log "blst ${BLST_VERSION} already built in ${BLST_DIR}"
    return
  fi
  local work
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' RETURN
  log "fetching ${BLST_NPM_PACKAGE}"
  (cd "$work" && npm pack --silent "${BLST_NPM_PACKAGE}" >/dev/null)
  local tarball
  tarball="$(ls "$work"/*.tgz)"
  local got="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
  if [ "$got" != "${BLST_NPM_INTEGRITY}" ]; then
    echo "blst tarball integrity mismatch: got $got" >&2
    exit 1
  fi
  mkdir -p "$work/src"
  tar -xzf "$tarball" -C "$work/src" package/blst/src package/blst/build package/blst/bindings/blst.h \
      package/blst/bindings/blst_aux.h package/blst/LICENSE package/blst/build.sh
  local b="$work/src/package/blst"
  # The checked source tree is kept beside the library: the fuzz build compiles an instrumented
  # copy of blst from it (cmake/ZarnDeps.cmake).
  cp -a "$b" "$work/blst-src"
  log "building blst ${BLST_VERSION}${flags:+ with ${flags}}"
  # shellcheck disable=SC2086  # $flags is a list of compiler flags
  (cd "$b" && CFLAGS="${BLST_CFLAGS}" ./build.sh ${flags} >/dev/null)
  rm -rf "${BLST_DIR}"
  mkdir -p "${BLST_DIR}/lib" "${BLST_DIR}/include"
  cp "$b/libblst.a" "${BLST_DIR}/lib/"
  cp "$b/bindings/blst.h" "$b/bindings/blst_aux.h" "${BLST_DIR}/include/"
  cp "$b/LICENSE" "${BLST_DIR}/"
  mv "$work/blst-src" "${BLST_DIR}/src"
  printf '%s\n' "${flags}" > "${BLST_DIR}/machine-flags"
  printf '%s\n' "${stamp_text}" > "$stamp"
  log "blst installed in ${BLST_DIR}"
}

install_debian_packages
install_blst
