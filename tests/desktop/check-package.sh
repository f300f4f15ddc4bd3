#!/usr/bin/env bash
# Builds the Debian package twice, in two temporary release trees of the program alone, at
# once, from different folders and under different umasks, and without SOURCE_DATE_EPOCH:
# the two must be the same bytes. The second tree builds only the program's target, as
# make run does, so it shows too that installing needs nothing more. Then checks the package as Debian's tools see it: its
# dependencies, its files under /usr, its menu entry, and lintian without errors and without
# any hardening tag.
# Usage: check-package.sh SOURCE_DIR CXX_COMPILER C_COMPILER
set -euo pipefail
source_dir=$1
work=$(mktemp -d /tmp/loquarn-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH

fail() {
    echo "check-package: $*" >&2
    exit 1
}

# build_package FOLDER UMASK [TARGET]: the tree is configured and built (all of it, or the
# target) under UMASK; cpack packs under Debian's, as make package does.
build_package() {
    (
        umask "$2"
        cmake -S "$source_dir" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_C_COMPILER="$CC" >/dev/null
        cmake --build "$1" -j "$jobs" ${3:+--target "$3"} >/dev/null
        cd "$1" && umask 022 && cpack -G DEB >/dev/null
    ) >"$1.log" 2>&1 || { cat "$1.log" >&2; return 1; }
}
export CXX=$2 CC=$3
# The two builds share the machine.
jobs=$(( ($(nproc) + 1) / 2 ))
build_package "$work/first" 022 &
first=$!
build_package "$work/second tree" 002 loQuarn &
second=$!
wait "$first" || fail "the first package build failed"
wait "$second" || fail "the second package build failed"

debs=("$work"/first/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb"
deb=${debs[0]}
cmp "$deb" "$work/second tree/$(basename "$deb")" ||
    fail "two builds of the same sources gave different packages"

info=$(dpkg-deb --info "$deb")
echo "$info"
# The package names alone, without versions or alternatives' bars.
names_of() {
    sed -n "s/^ $1: //p" <<<"$info" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//'
}
depends=$(names_of Depends)
recommends=$(names_of Recommends)
# dpkg-shlibdeps finds the libraries the program and the Wayland module link; the font and
# the X libraries the X11 module loads when it first needs them are named by hand. The C++
# runtime is linked into the program, the libraries a distribution updates stay shared.
for needed in libc6 libx11-6 libxext6 libxrandr2 libxcursor1 libfreetype6 libfontconfig1 \
    libpng16-16 libwayland-client0 libxkbcommon0 fonts-dejavu-core; do
    grep -qxF "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
# The accessibility module's libraries: the program starts and works without them.
for optional in libatk1.0-0 libatk-bridge2.0-0 libglib2.0-0; do
    grep -qxF "$optional" <<<"$recommends" || fail "Recommends lacks $optional: $recommends"
    ! grep -qxF "$optional" <<<"$depends" || fail "$optional is in Depends: $depends"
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
    ./usr/share/man/man1/loQuarn.1.gz
)
for side in 16 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${side}x${side}/apps/$id.png")
done
files=$(awk '$1 !~ /^l/ {print $NF}' <<<"$contents")
for file in "${expected[@]}"; do
    grep -qxF "$file" <<<"$files" || fail "the package lacks $file"
done
for link in "./usr/bin/loquarn -> loQuarn" "./usr/share/man/man1/loquarn.1.gz -> loQuarn.1.gz"; do
    grep -qF "$link" <<<"$contents" || fail "the package lacks the link $link"
done
outside=$(awk '{print $6}' <<<"$contents" | grep -v '^\./usr/' | grep -vx '\./' || true)
[[ -z $outside ]] || fail "files outside /usr: $outside"
# Every member carries the date of the changelog's last entry.
date=$(date -u -d "@$(dpkg-parsechangelog -l "$source_dir/packaging/debian/changelog" -S Timestamp)" \
    '+%Y-%m-%d %H:%M')
stamped=$(awk -v date="$date" '$4 " " $5 != date' <<<"$contents")
[[ -z $stamped ]] || fail "members not dated $date: $stamped"

# Under /usr the menu entry names the command, which is on every PATH, and starts it where
# the package puts Prime.ico.
dpkg-deb -x "$deb" "$work/root"
entry=$work/root/usr/share/applications/$id.desktop
grep -qx 'Exec=loQuarn' "$entry" || fail "the menu entry's Exec is not loQuarn"
grep -qx 'Path=/usr/share/loQuarn' "$entry" || fail "the menu entry's Path is not /usr/share/loQuarn"

report=$(lintian -I --pedantic "$deb" 2>/dev/null || true)
echo "lintian -I --pedantic: ${report:-no tags}"
if grep -q '^E: ' <<<"$report"; then
    fail "lintian found errors"
fi
if grep -q ' hardening-' <<<"$report"; then
    fail "lintian found the program unhardened"
fi
