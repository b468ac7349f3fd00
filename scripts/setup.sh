#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every tool the native build, the Windows cross build, the Wine tests,
# the fuzzers and the benchmark need, on a fresh Debian 12 machine.
# Idempotent and non-interactive; uses sudo only when not run as root.
set -euo pipefail

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

packages=(
  cmake make g++ pkg-config
  googletest libgtest-dev
  clang libclang-rt-14-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine32:i386 wine64
  lld llvm
  dpkg-dev unzip man-db groff-base bash-completion
  debhelper dh-python python3-pytest fakeroot lintian
  fp-compiler fp-units-rtl mono-mcs mono-runtime
  libsqlite3-dev libcdb-dev liblmdb-dev
  libssl-dev openssl libgnutls30 libgnutls30:i386
  libcurl4-openssl-dev
  attr util-linux
  valgrind time
  python3 python3-pytest
)

missing() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${SUDO[@]}" dpkg --add-architecture i386
fi

todo=$(missing)
if [ -n "$todo" ]; then
  # Fresh lists every time something is missing: a new architecture, or
  # lists old enough that a package version has gone from the mirror.
  "${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
  # shellcheck disable=SC2086
  "${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends $todo
fi

echo "setup: all build and test tools are installed"
