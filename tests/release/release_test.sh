#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release files of scripts/release.sh, each tried as its user would:
#   .deb     each package's control fields and contents, the library's
#            symbols, lintian over the .changes (no error, no warning), the
#            source package unpacked by dpkg-source; the tool, and a host
#            built with the packages' pkg-config file, run from the
#            unpacked packages; with --system all four installed by
#            apt-get, used (korva lookup, the man pages, bash completion,
#            pkg-config, the Python module, and the packages' installed
#            test debian/tests/installed: hosts built with pkg-config and
#            with find_package, the Python tests) and purged, leaving no
#            file and no record of them
#   .zip     unpacked into a fresh folder: the layout, README.txt,
#            LICENSE.txt and CHANGES.txt at the top as CR LF text (no
#            developers' README), the DLL's tables, a mingw host and an
#            lld-link host built from the zip alone and run from its
#            folder, and the zip's tool, all under Wine (tests/install/windows)
#   .tar.gz  unpacked: nothing but sources, and it builds and answers
#
# usage: release_test.sh DIST RELEASE_TREES SOURCE [--system]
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

# --- the Debian packages --------------------------------------------------
arch=$(dpkg --print-architecture)
debversion=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
check "debian/changelog's version $debversion is of the project's $version" "[ '${debversion%-*}' = '$version' ]"
ma=$multiarch
debs=()
deb_of() { if [ "$1" = python3-korva ]; then echo "$dist/${1}_${debversion}_all.deb"; else echo "$dist/${1}_${debversion}_$arch.deb"; fi; }
# package | Multi-Arch | what Depends holds (;-separated) | files it must
# hold | the only places its files may be (besides its doc and lintian files)
while IFS='|' read -r pkg multi depends files roots; do
  deb=$(deb_of "$pkg")
  debs+=("$deb")
  if [ ! -f "$deb" ]; then fail "$deb exists"; continue; fi
  check "$pkg: Package" "[ \"\$(dpkg-deb -f '$deb' Package)\" = '$pkg' ]"
  check "$pkg: Version $debversion" "[ \"\$(dpkg-deb -f '$deb' Version)\" = '$debversion' ]"
  check "$pkg: Multi-Arch '$multi'" "[ \"\$(dpkg-deb -f '$deb' Multi-Arch)\" = '$multi' ]"
  # dpkg leaves Source out where it is the package's own name.
  check "$pkg: Source korva" "field=\$(dpkg-deb -f '$deb' Source); [ \"\${field:-$pkg}\" = korva ]"
  check "$pkg: Maintainer of the project" "dpkg-deb -f '$deb' Maintainer | grep -qF '@korva.example.org>'"
  field=$(dpkg-deb -f "$deb" Depends)
  IFS=';' read -ra wanted <<<"$depends"
  for w in "${wanted[@]}"; do
    check "$pkg: Depends holds '$w' (got '$field')" "printf '%s' \"\$field\" | grep -qF -- '$w'"
  done
  listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}')
  for f in $files /usr/share/doc/$pkg/copyright /usr/share/doc/$pkg/changelog.Debian.gz; do
    check "$pkg holds $f" "printf '%s\n' \"\$listed\" | grep -qxF '$f'"
  done
  stray=$(printf '%s\n' "$listed" | while IFS= read -r f; do
            ok=0
            for r in $roots /usr/share/doc/$pkg/ /usr/share/lintian/overrides/$pkg; do
              case "$f" in "$r"*) ok=1 ;; esac
            done
            [ "$ok" -eq 1 ] || printf '%s ' "$f"
          done)
  check "$pkg holds nothing out of its places (stray: $stray)" "[ -z '$stray' ]"
done <<PACKAGES
libkorva2|same|libc6;libstdc++6|/usr/lib/$ma/libkorva.so.2 /usr/lib/$ma/libkorva.so.$version|/usr/lib/$ma/libkorva.so.2
libkorva-dev|same|libkorva2 (= $debversion)|/usr/include/korva.h /usr/include/korva_list.h /usr/lib/$ma/libkorva.so /usr/lib/$ma/pkgconfig/korva.pc /usr/lib/$ma/cmake/Korva/KorvaConfig.cmake /usr/lib/$ma/cmake/Korva/KorvaConfigVersion.cmake /usr/lib/$ma/cmake/Korva/KorvaTargets.cmake /usr/share/man/man3/korva.3.gz /usr/share/man/man3/korva_list.3.gz /usr/share/man/man3/KvFindMgr.3.gz /usr/share/man/man3/korva_open.3.gz /usr/share/doc/libkorva-dev/hosting.md.gz /usr/share/korva/bindings/korvalist.pas /usr/share/korva/bindings/KorvaList.cs|/usr/include/korva /usr/lib/$ma/libkorva.so /usr/lib/$ma/pkgconfig/korva.pc /usr/lib/$ma/cmake/Korva/ /usr/share/man/man3/ /usr/share/korva/bindings/
korva|foreign|libkorva2 (= $debversion);libc6;libssl3|/usr/bin/korva /usr/share/man/man1/korva.1.gz /usr/share/bash-completion/completions/korva /usr/share/korva/sample/routes.txt /usr/share/korva/sample/KORMAN.REC /usr/share/korva/sample/KV1.OVL /usr/share/doc/korva/README.md.gz|/usr/bin/korva /usr/share/man/man1/korva. /usr/share/bash-completion/completions/korva /usr/share/korva/sample/
python3-korva|no|libkorva2 (>= $debversion);python3|/usr/lib/python3/dist-packages/korva/__init__.py|/usr/lib/python3/dist-packages/korva/
PACKAGES
for pkg in libkorva2 korva; do
  check "$pkg-dbgsym exists" "[ -f '$dist/$pkg-dbgsym_${debversion}_$arch.deb' ]"
done

unpacked=$work/deb
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$unpacked" 2>/dev/null; done
library=$unpacked/usr/lib/$ma/libkorva.so.$version
# The library's symbols file names every export, and the loader's cache is
# refreshed through the ldconfig trigger.
control=$work/libkorva2.control
dpkg-deb -e "$(deb_of libkorva2)" "$control" 2>/dev/null
exports=$(nm -D --defined-only "$library" 2>/dev/null | awk '$2 == "T" {print $3}' | sort | tr '\n' ' ')
listed=$(awk '/^ / {sub(/@.*/, "", $1); print $1}' "$control/symbols" 2>/dev/null | sort | tr '\n' ' ')
check "libkorva2's symbols file lists exactly the exports (exports: '$exports', listed: '$listed')" "[ -n '$exports' ] && [ '$exports' = '$listed' ]"
check "libkorva2's symbols file is of libkorva.so.2" "head -1 '$control/symbols' | grep -qx 'libkorva.so.2 libkorva2 #MINVER#'"
check "libkorva2 triggers ldconfig" "grep -q 'activate-noawait ldconfig' '$control/triggers'"
dynamic=$(readelf -d "$unpacked/usr/bin/korva" 2>&1)
check "korva has no RPATH or RUNPATH" "! printf '%s' \"\$dynamic\" | grep -q 'R[UN]*PATH'"
# The tool links the core; it loads libkorva.so.2 only for the five
# exports, so the library is no NEEDED entry and korva's Depends names it.
check "korva needs no libkorva at start" "! printf '%s' \"\$dynamic\" | grep -q 'NEEDED.*libkorva'"
check "korva is PIE, bound now" "printf '%s' \"\$dynamic\" | grep -q 'FLAGS_1.*NOW.*PIE'"
check "libkorva.so.2 is bound now" "readelf -d '$library' | grep -q 'BIND_NOW'"

# lintian over the source package and every binary package: silent but for
# informational tags.
changes=$dist/korva_${debversion}_$arch.changes
if out=$(lintian --fail-on error,warning "$changes" 2>&1); then
  pass
  out=$(printf '%s\n' "$out" | grep -v 'running with root privileges')
  echo "lintian $(basename "$changes"): ${out:-no tags}"
else
  fail "lintian $(basename "$changes"): no error, no warning" "$out"
fi

# The source package: its .orig.tar.gz is the source archive, and
# dpkg-source unpacks it, checking the checksums, with the packaging.
check "korva_$version.orig.tar.gz is korva-$version.tar.gz" "cmp -s '$dist/korva_$version.orig.tar.gz' '$dist/korva-$version.tar.gz'"
sourcepkg=$work/source-package
if out=$(dpkg-source -x "$dist/korva_$debversion.dsc" "$sourcepkg" 2>&1); then
  check "dpkg-source -x: the packaging is in the source package" "[ -x '$sourcepkg/debian/rules' ] && [ -f '$sourcepkg/debian/libkorva2.symbols' ]"
else
  fail "dpkg-source -x korva_$debversion.dsc" "$out"
fi

out=$(cd "$work" && LD_LIBRARY_PATH=$unpacked/usr/lib/$ma \
      "$unpacked/usr/bin/korva" lookup --dir "$unpacked/usr/share/korva/sample" QA5HH 2>&1)
check "unpacked packages: korva lookup (got '$out')" "[ \"\$out\" = \"\$want\" ]"
out=$(cd "$work" && LD_LIBRARY_PATH=$unpacked/usr/lib/$ma \
      "$unpacked/usr/bin/korva" lookup --exports --dir "$unpacked/usr/share/korva/sample" QA5HH 2>&1)
check "unpacked packages: korva lookup --exports loads their library (got '$out')" "[ \"\$out\" = \"\$want\" ]"
out=$(cd "$work" && LD_LIBRARY_PATH=$unpacked/usr/lib/$ma "$unpacked/usr/bin/korva" --version 2>&1)
check "unpacked packages: korva --version names their library (got '$out')" \
  "printf '%s' \"\$out\" | grep -qxF 'library: $library, file version $version'"
# A host built against the unpacked packages through their own pkg-config
# file (the sysroot puts the unpacked /usr in front of its paths).
if out=$(PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR=$unpacked/usr/lib/$ma/pkgconfig \
         PKG_CONFIG_SYSROOT_DIR=$unpacked sh -c \
         'cc -o "$1" "$2" $(pkg-config --cflags --libs korva)' sh \
         "$work/deb_host" "$src/tests/install/consumer/consumer.c" 2>&1); then
  out=$(cd "$work" && LD_LIBRARY_PATH=$unpacked/usr/lib/$ma \
        ./deb_host "$unpacked/usr/share/korva/sample" QA5HH 2>&1 | tr -d '\r')
  check "unpacked packages: a host built with their korva.pc (got '$out')" \
    "[ \"\$out\" = \"\$(printf -- '-1\n%s' \"\$want\")\" ]"
else
  fail "unpacked packages: a host compiles with their korva.pc" "$out"
fi

if [ "$system" = --system ]; then
  packages="libkorva2 libkorva-dev korva python3-korva"
  if [ "$(id -u)" -ne 0 ]; then
    fail "--system needs root"
  elif ! out=$(DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=600 \
               "${debs[@]}" 2>&1); then
    fail "apt-get install the four packages" "$out"
  else
    pass
    out=$(cd "$work" && korva lookup --dir /usr/share/korva/sample QA5HH 2>&1)
    check "installed korva on PATH answers (got '$out')" "[ \"\$out\" = \"\$want\" ]"
    out=$(cd "$work" && korva lookup --exports --dir /usr/share/korva/sample QA5HH 2>&1)
    check "installed korva lookup --exports loads the installed library (got '$out')" "[ \"\$out\" = \"\$want\" ]"
    for page in "1 korva" "3 korva" "3 korva_list"; do
      check "man $page" "man -w $page >/dev/null 2>&1"
    done
    check "bash completes korva" "bash -c '. /usr/share/bash-completion/completions/korva && complete -p korva' >/dev/null 2>&1"
    check "pkg-config finds korva" "[ \"\$(pkg-config --modversion korva)\" = '$version' ]"
    check "the loader's cache lists libkorva.so.2" "ldconfig -p | grep -q 'libkorva.so.2 '"
    out=$(cd "$work" && /usr/bin/python3 -c 'import korva; print(korva.__file__)' 2>&1)
    check "python3 imports the installed korva (got '$out')" "[ '$out' = /usr/lib/python3/dist-packages/korva/__init__.py ]"
    # The packages' own installed test, as autopkgtest runs it: from the
    # unpacked source package, with a scratch directory of its own.
    mkdir -p "$work/autopkgtest"
    if out=$(cd "$sourcepkg" && AUTOPKGTEST_TMP=$work/autopkgtest sh debian/tests/installed 2>&1); then
      pass
      printf '%s\n' "$out" | grep '^note:' || true
    else
      fail "debian/tests/installed against the installed packages" "$out"
    fi
    # shellcheck disable=SC2086
    files=$(dpkg -L $packages 2>/dev/null | sort -u | while IFS= read -r f; do [ -d "$f" ] || printf '%s\n' "$f"; done)
    # shellcheck disable=SC2086
    if out=$(DEBIAN_FRONTEND=noninteractive dpkg -P $packages 2>&1); then
      pass
      left=$(printf '%s\n' "$files" | while IFS= read -r f; do if [ -e "$f" ] || [ -L "$f" ]; then printf '%s ' "$f"; fi; done)
      check "purge removes every file (left: $left)" "[ -z '$left' ]"
      for d in /usr/share/korva /usr/lib/python3/dist-packages/korva "/usr/lib/$ma/cmake/Korva" \
               /usr/share/doc/libkorva2 /usr/share/doc/libkorva-dev /usr/share/doc/korva /usr/share/doc/python3-korva; do
        check "purge leaves no $d" "[ ! -e '$d' ]"
      done
      for p in $packages; do
        check "dpkg keeps no record of $p" "! dpkg-query -W '$p' >/dev/null 2>&1 && ! ls /var/lib/dpkg/info/ | grep -qE '^$p(:$arch)?\.'"
      done
      check "the loader's cache no longer lists libkorva" "! ldconfig -p | grep -q libkorva"
    else
      fail "dpkg -P $packages" "$out"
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
  # The 64-bit zip adds the handle interface's Pascal unit and C# class.
  zip_top='CHANGES.txt LICENSE.txt README.txt bin doc include lib sample '
  [ "$bits" = 64 ] && zip_top='CHANGES.txt LICENSE.txt README.txt bin bindings doc include lib sample '
  check "win$bits zip: the folder holds the user's files and folders (got $(LC_ALL=C ls "$top" | tr '\n' ' '))" \
    "[ \"\$(LC_ALL=C ls '$top' | tr '\n' ' ')\" = '$zip_top' ]"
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
  check "source archive: no Debian packaging (it is the source package's own)" "[ ! -e '$tsrc/debian' ]"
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
