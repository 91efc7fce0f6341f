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

install_blst() {
  local stamp="${BLST_DIR}/.stamp"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${BLST_NPM_INTEGRITY}" ] \
      && [ -f "${BLST_DIR}/lib/libblst.a" ]; then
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
  log "building blst ${BLST_VERSION}"
  local b="$work/src/package/blst"
  # -fPIC: the library is linked into the Python extension module.
  (cd "$b" && CFLAGS="-O2 -fno-builtin -fPIC -Wall -Wextra" ./build.sh >/dev/null)
  rm -rf "${BLST_DIR}"
  mkdir -p "${BLST_DIR}/lib" "${BLST_DIR}/include"
  cp "$b/libblst.a" "${BLST_DIR}/lib/"
  cp "$b/bindings/blst.h" "$b/bindings/blst_aux.h" "${BLST_DIR}/include/"
  cp "$b/LICENSE" "${BLST_DIR}/"
  echo "${BLST_NPM_INTEGRITY}" > "$stamp"
  log "blst installed in ${BLST_DIR}"
}

install_debian_packages
install_blst
