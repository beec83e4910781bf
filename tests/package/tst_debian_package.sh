#!/usr/bin/env bash
# Builds the Debian package with cpack, checks what it holds and declares, unpacks it into a
# throwaway root and starts the unpacked program on the offscreen platform.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack did not build the package"; }
package="$(ls "$work"/cartelle_*.deb)"

contents="$(dpkg-deb --contents "$package")"
for path in ./usr/bin/cartelle \
    ./usr/share/applications/org.cartelle.Cartelle.desktop \
    ./usr/share/metainfo/org.cartelle.Cartelle.metainfo.xml; do
    grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done

depends="$(dpkg-deb --field "$package" Depends)"
for needed in libqt6widgets6 libqt6gui6 libcups2 fonts-liberation2 fonts-dejavu-core; do
    grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

root="$work/root"
dpkg-deb --extract "$package" "$root"
program="$root/usr/bin/cartelle"
file "$program" | grep -q ', stripped' || fail "the program is not stripped: $(file "$program")"

# The program runs until it is closed: still running after two seconds is a good start.
set +e
QT_QPA_PLATFORM=offscreen timeout 2 "$program" >"$work/run.log" 2>&1
status=$?
set -e
[[ $status -eq 124 ]] || { cat "$work/run.log"; fail "the unpacked program ended with $status"; }

echo "Package: $(basename "$package"), $(stat -c %s "$package") bytes; Depends: $depends"
echo "1 passed, 0 failed"
