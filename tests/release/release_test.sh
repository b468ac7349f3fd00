#!/usr/bin/env bash
# The release files of scripts/release.sh, each tried as its user would:
#   .deb     its control fields and contents; the tool, and a host built
#            with the package's pkg-config file, run from the unpacked
#            package; with --system installed by apt-get, used (korva
#            lookup, a host built with pkg-config and one with
#            find_package, the man page) and removed by dpkg -r, leaving
#            none of its files
#   .zip     unpacked into a fresh folder: the layout, README.txt,
#            LICENSE.txt and CHANGES.txt at the top as CR LF text (no
#            developers' README), the DLL's tables, a mingw host and an
#            lld-link host built from the zip alone and run from its
#            folder, and the zip's tool, all under Wine (tests/install/windows)
#   .tar.gz  unpacked: nothing but sources, and it builds and answers
#
# usage: release_test.sh DIST RELEASE_TREES SOURCE [--system]
# SPDX-License-Identifier: MIT
set -u
dist=$(cd "$1" && pwd) trees=$(cd "$2" && pwd) src=$(cd "$3" && pwd) system=${4:-}
work=$trees/check
rm -rf "$work" && mkdir -p "$work"
version=$(sed -n 's/^project(korva VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $1" >&2; [ -n "${2:-}" ] && printf '%s\n' "$2" | head -20 >&2; }
check() { if eval "$2"; then pass; else fail "$1"; fi; }
want=$(printf 'Korva QSL Manager List, Issue 1, Sample list of invented routes\nQA5MGR')
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)

# --- the Debian package ---------------------------------------------------
deb=$dist/korva_${version}_$(dpkg --print-architecture).deb
check "$deb exists" "[ -f '$deb' ]"
check "deb Package: korva" "[ \"\$(dpkg-deb -f '$deb' Package)\" = korva ]"
check "deb Version: $version" "[ \"\$(dpkg-deb -f '$deb' Version)\" = '$version' ]"
check "deb depends on libc6" "dpkg-deb -f '$deb' Depends | grep -q 'libc6'"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/korva "./usr/lib/$multiarch/libkorva.so.$version" "./usr/lib/$multiarch/libkorva.so.2" \
         ./usr/include/korva.h ./usr/include/korva_list.h "./usr/lib/$multiarch/pkgconfig/korva.pc" \
         "./usr/lib/$multiarch/cmake/Korva/KorvaConfig.cmake" ./usr/share/man/man1/korva.1 \
         ./usr/share/doc/korva/hosting.md ./usr/share/korva/sample/KORMAN.REC; do
  check "deb holds $f" "printf '%s\n' \"\$contents\" | grep -qxF '$f'"
done
unpacked=$work/deb
dpkg-deb -x "$deb" "$unpacked"
out=$(cd "$work" && LD_LIBRARY_PATH=$unpacked/usr/lib/$multiarch \
      "$unpacked/usr/bin/korva" lookup --dir "$unpacked/usr/share/korva/sample" QA5HH 2>&1)
check "unpacked deb: korva lookup (got '$out')" "[ \"\$out\" = \"\$want\" ]"
# A host built against the unpacked package through its own pkg-config file
# (the sysroot puts the package's /usr in front of its paths).
if out=$(PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR=$unpacked/usr/lib/$multiarch/pkgconfig \
         PKG_CONFIG_SYSROOT_DIR=$unpacked sh -c \
         'cc -o "$1" "$2" $(pkg-config --cflags --libs korva)' sh \
         "$work/deb_host" "$src/tests/install/consumer/consumer.c" 2>&1); then
  out=$(cd "$work" && LD_LIBRARY_PATH=$unpacked/usr/lib/$multiarch \
        ./deb_host "$unpacked/usr/share/korva/sample" QA5HH 2>&1 | tr -d '\r')
  check "unpacked deb: a host built with its korva.pc (got '$out')" \
    "[ \"\$out\" = \"\$(printf -- '-1\n%s' \"\$want\")\" ]"
else
  fail "unpacked deb: a host compiles with its korva.pc" "$out"
fi

if [ "$system" = --system ]; then
  if [ "$(id -u)" -ne 0 ]; then
    fail "--system needs root"
  elif ! out=$(cd "$dist" && DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=600 --reinstall \
               "./$(basename "$deb")" 2>&1); then
    fail "apt-get install ./$(basename "$deb")" "$out"
  else
    pass
    out=$(cd "$work" && korva lookup --dir /usr/share/korva/sample QA5HH 2>&1)
    check "installed korva on PATH answers (got '$out')" "[ \"\$out\" = \"\$want\" ]"
    check "installed man page" "man -w korva >/dev/null 2>&1"
    check "pkg-config finds korva" "[ \"\$(pkg-config --modversion korva)\" = '$version' ]"
    if out=$(cc -o "$work/pc_host" "$src/tests/install/consumer/consumer.c" $(pkg-config --cflags --libs korva) 2>&1); then
      out=$(cd "$work" && ./pc_host /usr/share/korva/sample QA5HH | tr -d '\r')
      check "pkg-config host against the package (got '$out')" "[ \"\$out\" = \"\$(printf -- '-1\n%s' \"\$want\")\" ]"
    else
      fail "pkg-config host compiles against the package" "$out"
    fi
    if out=$(cmake -S "$src/tests/install/consumer" -B "$work/consumer" 2>&1 &&
             cmake --build "$work/consumer" 2>&1); then
      out=$(cd "$work" && ./consumer/consumer /usr/share/korva/sample QA5HH | tr -d '\r')
      check "find_package(Korva) host against the package" "[ \"\$out\" = \"\$(printf -- '-1\n%s' \"\$want\")\" ]"
    else
      fail "find_package(Korva) host builds against the package" "$out"
    fi
    files=$(dpkg -L korva | while IFS= read -r f; do [ -d "$f" ] || printf '%s\n' "$f"; done)
    if out=$(DEBIAN_FRONTEND=noninteractive dpkg -r korva 2>&1); then
      pass
      left=$(printf '%s\n' "$files" | while IFS= read -r f; do [ -e "$f" ] || [ -L "$f" ] && printf '%s\n' "$f"; done)
      check "dpkg -r removes every file (left: $left)" "[ -z \"\$left\" ]"
      check "dpkg -r: package gone" "! dpkg -s korva 2>/dev/null | grep -q '^Status: install ok'"
      check "dpkg -r: the loader no longer lists libkorva" "! ldconfig -p | grep -q libkorva"
      # dpkg -r keeps the package's maintainer scripts until a purge; purge
      # it so that the machine is as it was.
      if out=$(dpkg -P korva 2>&1); then
        check "dpkg -P: dpkg no longer knows korva" "! dpkg -s korva >/dev/null 2>&1"
      else
        fail "dpkg -P korva" "$out"
      fi
    else
      fail "dpkg -r korva" "$out"
    fi
  fi
fi

# --- the Windows zips -----------------------------------------------------
for bits in 32 64; do
  zip=$dist/korva-$version-win$bits.zip
  tree=$trees/win$bits
  if [ ! -f "$zip" ]; then fail "$zip exists"; continue; fi
  unzip -q "$zip" -d "$work/zip$bits"
  top=$work/zip$bits/korva-$version-win$bits
  check "win$bits zip has one top folder" "[ -d '$top' ] && [ \"\$(ls '$work/zip$bits')\" = korva-$version-win$bits ]"
  check "win$bits zip: the folder holds the user's files and folders (got $(LC_ALL=C ls "$top" | tr '\n' ' '))" \
    "[ \"\$(LC_ALL=C ls '$top' | tr '\n' ' ')\" = 'CHANGES.txt LICENSE.txt README.txt bin doc include lib sample ' ]"
  if [ "$bits" = 32 ]; then toolchain=mingw-i686; else toolchain=mingw-x86_64; fi
  cc=$(sed -n 's/^set(CMAKE_C_COMPILER \(.*\))$/\1/p' "$src/cmake/$toolchain.cmake")
  objdump=$(sed -n 's/^CMAKE_OBJDUMP:[A-Z]*=//p' "$tree/CMakeCache.txt")
  check "win$bits zip: DLL tables" "sh '$src/tests/wine/check_dll_tables.sh' '$objdump' '$top/bin/KORVA$bits.DLL' >/dev/null"
  if out=$(bash "$src/tests/install/windows/windows_install_test.sh" --installed="$top" \
           "$src/tests/install/windows" "$work/zip$bits-run" "$bits" "$cc" "$objdump" \
           "$tree/wine-run.sh" 2>&1); then
    pass
  else
    fail "win$bits zip used as installed" "$out"
  fi
  # As the README tells a user to try it: from the unpacked folder.
  if [ "$bits" = 64 ]; then tool=korva64.exe; else tool=korva.exe; fi
  out=$(cd "$top" && "$tree/wine-run.sh" "bin/$tool" lookup --dir sample QA5HH 2>&1 | tr -d '\r')
  check "win$bits zip: bin/$tool lookup --dir sample, from its folder (got '$out')" "[ \"\$out\" = \"\$want\" ]"
  "$tree/wine-prefix.sh" stop >/dev/null 2>&1 || true
done

# --- the source archive ---------------------------------------------------
tarball=$dist/korva-$version.tar.gz
if [ -f "$tarball" ]; then
  tar -xzf "$tarball" -C "$work"
  tsrc=$work/korva-$version
  check "source archive: one top folder with the project" "[ -f '$tsrc/CMakeLists.txt' ] && [ -f '$tsrc/scripts/release.sh' ]"
  check "source archive: no build trees" "[ ! -e '$tsrc/build' ]"
  if out=$(cmake -S "$tsrc" -B "$work/source-build" -DKORVA_BUILD_TESTS=OFF -DKORVA_BENCH=OFF 2>&1 &&
           cmake --build "$work/source-build" -j 8 2>&1); then
    out=$(cd "$work" && "$work/source-build/bin/korva" lookup QA5HH 2>&1)
    check "source archive builds and answers (got '$out')" "[ \"\$out\" = \"\$want\" ]"
  else
    fail "source archive builds" "$out"
  fi
else
  fail "$tarball exists"
fi

echo "release_test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
