#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release files in one run, into build/release/dist:
#   the Debian packages, built by dpkg-buildpackage (debhelper) from the
#   source archive, at the version of debian/changelog (VERSION-1):
#     libkorva2_VERSION-1_amd64.deb     libkorva.so.2
#     libkorva-dev_VERSION-1_amd64.deb  the headers, korva.pc, the CMake
#                                       package, the library's man pages
#     korva_VERSION-1_amd64.deb         korva, its man page and bash
#                                       completion, the sample data
#     python3-korva_VERSION-1_all.deb   the Python 3 module
#     libkorva2-dbgsym_VERSION-1_amd64.deb, korva-dbgsym_...  debug symbols
#     korva_VERSION-1.dsc, korva_VERSION-1.debian.tar.xz and
#     korva_VERSION.orig.tar.gz         the source package
#     korva_VERSION-1_amd64.changes, korva_VERSION-1_amd64.buildinfo
#   korva-VERSION-win32.zip     KORVA32.DLL, korva.exe, korva.h, korva32.def,
#                               libkorva32.dll.a, KORVA32.lib, the guides,
#                               README.txt, LICENSE.txt and CHANGES.txt as
#                               CR LF text, the sample data
#   korva-VERSION-win64.zip     the same for KORVA64.DLL and korva64.exe
#   korva-VERSION.tar.gz        the source of the commit checked out (git
#                               archive; the .orig.tar.gz holds the same bytes)
#   SHA256SUMS
# Each is built in a tree of its own under build/release (the Debian
# packages in build/release/debian).
#
# usage: scripts/release.sh [--check [--system]] [--help]
#   --check    then test each file as a user would (tests/release/release_test.sh)
#   --system   with --check, also apt-get install the packages on this
#              machine, use them, and purge them again (root only)
# KORVA_BUILD_ROOT=DIR builds under DIR/release instead of build/release.
set -euo pipefail

# The comment block above, to its first line that is not a comment.
usage() { awk 'NR > 1 && !/^#/ { exit } /SPDX-License-Identifier/ { next } NR > 1 { sub(/^# ?/, ""); print }' "$0"; }

check=0 system=0
for arg in "$@"; do
  case "$arg" in
    --check) check=1 ;;
    --system) system=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "release.sh: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done
if [ "$system" -eq 1 ] && [ "$check" -eq 0 ]; then
  echo "release.sh: --system goes with --check" >&2; exit 2
fi

# A relative KORVA_BUILD_ROOT is taken from the caller's directory, as
# any path given in a shell is.
case "${KORVA_BUILD_ROOT:-}" in
  ''|/*) ;;
  *) KORVA_BUILD_ROOT=$PWD/$KORVA_BUILD_ROOT; export KORVA_BUILD_ROOT ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
release=${KORVA_BUILD_ROOT:-build}/release
mkdir -p "$release"
release=$(cd "$release" && pwd)
dist=$release/dist
jobs=$(nproc 2>/dev/null || echo 4)
version=$(sed -n 's/^project(korva VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 2; }

tree() {  # name, cmake arguments...
  local name=$1; shift
  echo "== release: $name"
  cmake -S "$root" -B "$release/$name" -DCMAKE_BUILD_TYPE=Release \
    -DKORVA_BUILD_TESTS=OFF -DKORVA_BENCH=OFF "$@" >"$release/$name.configure.log" 2>&1 ||
    { cat "$release/$name.configure.log" >&2; exit 1; }
  cmake --build "$release/$name" -j "$jobs" >"$release/$name.build.log" 2>&1 ||
    { tail -40 "$release/$name.build.log" >&2; exit 1; }
  rm -rf "$release/$name/packages"
  (cd "$release/$name" && cpack >"$release/$name.cpack.log" 2>&1) ||
    { cat "$release/$name.cpack.log" >&2; exit 1; }
}

tree win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
tree win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake"

# The files are gathered in dist.new and take dist's place only when all
# are there: a run that fails or is stopped leaves the last dist as it was.
incoming=$release/dist.new
rm -rf "$incoming" && mkdir -p "$incoming"
cp "$release"/win32/packages/*.zip "$release"/win64/packages/*.zip "$incoming/"

echo "== release: source"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "release.sh: $root is not a git checkout: the source archive is made with git archive" >&2; exit 2; }
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "release.sh: note: uncommitted changes are not in the source archive nor in the Debian packages" >&2
fi
git archive --format=tar.gz --prefix="korva-$version/" \
  -o "$incoming/korva-$version.tar.gz" HEAD

# The Debian packages as a packager builds them: the source archive is the
# .orig.tar.gz (it leaves debian/ out, .gitattributes); unpacked, with the
# commit's debian/ added, dpkg-buildpackage makes the source package and
# the binaries from it (checking the build dependencies first) and writes
# them beside the unpacked tree.
echo "== release: Debian packages"
debversion=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ "${debversion%-*}" != "$version" ]; then
  echo "release.sh: debian/changelog is at $debversion but CMakeLists.txt at $version: add a changelog entry for $version-1" >&2
  exit 2
fi
packaging=$release/debian
rm -rf "$packaging" && mkdir -p "$packaging"
cp "$incoming/korva-$version.tar.gz" "$packaging/korva_$version.orig.tar.gz"
tar -xzf "$packaging/korva_$version.orig.tar.gz" -C "$packaging"
git archive --prefix=debian/ HEAD:debian | tar -xf - -C "$packaging/korva-$version"
(cd "$packaging/korva-$version" &&
 DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
   dpkg-buildpackage -us -uc >"$release/debian.build.log" 2>&1) ||
  { tail -40 "$release/debian.build.log" >&2
    echo "release.sh: dpkg-buildpackage failed; the whole log: $release/debian.build.log" >&2; exit 1; }
(cd "$packaging" && cp -- ./*.deb "korva_$debversion.dsc" "korva_$debversion.debian.tar.xz" \
   "korva_$version.orig.tar.gz" "korva_${debversion}"_*.changes "korva_${debversion}"_*.buildinfo \
   "$incoming/")

(cd "$incoming" && sha256sum -- * >SHA256SUMS)
rm -rf "$release/dist.old"
if [ -e "$dist" ]; then mv "$dist" "$release/dist.old"; fi
mv "$incoming" "$dist"
rm -rf "$release/dist.old"
echo "== release: files in $dist"
(cd "$dist" && ls -l)

if [ "$check" -eq 1 ]; then
  args=("$dist" "$release" "$root")
  [ "$system" -eq 1 ] && args+=(--system)
  bash "$root/tests/release/release_test.sh" "${args[@]}"
fi
