#!/usr/bin/env bash
# Builds the Debian package in a temporary release tree of the program alone, then checks
# it as Debian's tools see it: its dependencies, its files under /usr, its menu entry, and
# lintian without errors.
# Usage: check-package.sh SOURCE_DIR CXX_COMPILER C_COMPILER
set -euo pipefail
source_dir=$1
work=$(mktemp -d /tmp/loquarn-package-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "check-package: $*" >&2
    exit 1
}

cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER="$2" -DCMAKE_C_COMPILER="$3" >/dev/null
cmake --build "$work/build" >/dev/null
(cd "$work/build" && cpack -G DEB >/dev/null)
debs=("$work"/build/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb"
deb=${debs[0]}

info=$(dpkg-deb --info "$deb")
echo "$info"
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
# The package names alone, without versions or alternatives' bars.
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
# dpkg-shlibdeps finds the libraries the program links; the font is named by hand. The C++
# runtime is linked into the program, the libraries a distribution updates stay shared.
for needed in libc6 libx11-6 libxext6 libfreetype6 libfontconfig1 libpng16-16 \
    fonts-dejavu-core; do
    grep -qxF "$needed" <<<"$names" || fail "Depends lacks $needed: $depends"
done
grep -q '^ Package: loquarn$' <<<"$info" || fail "the package is not called loquarn"
grep -q '^ Version: 1.01.02$' <<<"$info" || fail "the version is not 1.01.02"

contents=$(dpkg-deb --contents "$deb")
echo "$contents"
id=org.example.loQuarn
expected=(
    ./usr/bin/loQuarn
    ./usr/libexec/loquarn/loquarn-accessibility.so
    ./usr/libexec/loquarn/loquarn-wayland.so
    ./usr/libexec/loquarn/loquarn-x11.so
    ./usr/share/loQuarn/Prime.ico
    ./usr/share/applications/$id.desktop
    ./usr/share/metainfo/$id.metainfo.xml
    ./usr/share/doc/loquarn/copyright
)
for side in 16 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${side}x${side}/apps/$id.png")
done
files=$(awk '{print $NF}' <<<"$contents")
for file in "${expected[@]}"; do
    grep -qxF "$file" <<<"$files" || fail "the package lacks $file"
done
outside=$(grep -v '^\./usr/' <<<"$files" | grep -vx '\./' || true)
[[ -z $outside ]] || fail "files outside /usr: $outside"

# The menu entry starts the program where the package puts Prime.ico.
dpkg-deb -x "$deb" "$work/root"
grep -qx 'Path=/usr/share/loQuarn' "$work/root/usr/share/applications/$id.desktop" ||
    fail "the menu entry's Path is not /usr/share/loQuarn"

report=$(lintian "$deb" 2>/dev/null || true)
echo "lintian: ${report:-no tags}"
if grep -q '^E: ' <<<"$report"; then
    fail "lintian found errors"
fi
