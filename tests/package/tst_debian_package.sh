#!/usr/bin/env bash
# Builds the Debian package with cpack, checks what it holds and declares, unpacks it into a
# throwaway root and starts the unpacked program on the offscreen platform.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A user's umask on Debian 13 lets the group write: the package must not take it.
(umask 0002 && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack did not build the package"; }
package="$(ls "$work"/cartelle_*.deb)"

contents="$(dpkg-deb --contents "$package")"
# Folders 0755, programs 0755, every other file 0644, whoever built it.
odd="$(awk '$1 !~ /^(drwxr-xr-x|-rwxr-xr-x|-rw-r--r--)$/' <<<"$contents")"
[[ -z "$odd" ]] || fail "entries with other permissions than 0755 and 0644:
$odd"
odd_programs="$(awk '$1 == "-rwxr-xr-x" && $6 !~ /^\.\/usr\/bin\//' <<<"$contents")"
[[ -z "$odd_programs" ]] || fail "executable files that are not programs:
$odd_programs"
for path in ./usr/bin/cartelle ./usr/bin/cartelle-verifica ./usr/bin/cartelle-allineamento \
    ./usr/share/applications/org.cartelle.Cartelle.desktop \
    ./usr/share/applications/org.cartelle.Verifica.desktop \
    ./usr/share/applications/org.cartelle.Allineamento.desktop \
    ./usr/share/metainfo/org.cartelle.Cartelle.metainfo.xml \
    ./usr/share/metainfo/org.cartelle.Verifica.metainfo.xml \
    ./usr/share/metainfo/org.cartelle.Allineamento.metainfo.xml \
    ./usr/share/man/man1/cartelle.1.gz ./usr/share/man/man1/cartelle-verifica.1.gz \
    ./usr/share/man/man1/cartelle-allineamento.1.gz \
    ./usr/share/doc/cartelle/copyright ./usr/share/doc/cartelle/changelog.gz; do
    grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done

depends="$(dpkg-deb --field "$package" Depends)"
for needed in libqt6widgets6 libqt6gui6 libcups2 libharfbuzz-subset0 libfontconfig1 zlib1g \
    fonts-liberation2 fonts-dejavu-core; do
    grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
recommends="$(dpkg-deb --field "$package" Recommends)"
grep -q 'cups' <<<"$recommends" || fail "Recommends lacks a print service: $recommends"

# Debian's own check: no error and no warning. Its notes (I:) are shown, not held against it.
lintian --fail-on error,warning --tag-display-limit 0 "$package" 2>"$work/lintian.err" |
    tee "$work/lintian.log" || { cat "$work/lintian.err"; fail "lintian found errors or warnings"; }

root="$work/root"
dpkg-deb --extract "$package" "$root"
for program in "$root/usr/bin/cartelle" "$root/usr/bin/cartelle-verifica" \
    "$root/usr/bin/cartelle-allineamento"; do
    file "$program" | grep -q ', stripped' || fail "not stripped: $(file "$program")"
    # A window runs until it is closed: still running after two seconds is a good start. The
    # companion keeps its board in the data folder of a throwaway home.
    set +e
    HOME="$work/home" XDG_DATA_HOME="$work/home/data" QT_QPA_PLATFORM=offscreen \
        timeout 2 "$program" >"$work/run.log" 2>&1
    status=$?
    set -e
    [[ $status -eq 124 ]] || { cat "$work/run.log"; fail "unpacked $program ended with $status"; }
done
list="$("$root/usr/bin/cartelle-verifica" --elenco 1 2)"
[[ "$(wc -l <<<"$list")" -eq 3 ]] || fail "the unpacked card list is wrong: $list"

echo "Package: $(basename "$package"), $(stat -c %s "$package") bytes; Depends: $depends;" \
    "Recommends: $recommends; lintian: no errors, no warnings"
echo "1 passed, 0 failed"
