#!/usr/bin/env bash
# Cross-builds the Windows download twice, in two trees at different paths under different
# umasks, one of them told SOURCE_DATE_EPOCH as the changelog's date: the two zips must be the
# same bytes. Then checks what the zip holds, and that a SOURCE_DATE_EPOCH dates its members.
# Usage: check-download.sh SOURCE_DIR
set -euo pipefail
source_dir=$1

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump zip unzip; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/install-deps windows installs it)"
        exit 77
    fi
done
# Flags meant for the host compiler, such as sanitizers, must not reach the cross-build.
unset CC CXX CFLAGS CXXFLAGS LDFLAGS RCFLAGS SOURCE_DATE_EPOCH

work=$(mktemp -d /tmp/loquarn-download-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check-download: $*" >&2
    exit 1
}

# build TREE UMASK: configures and builds the cross tree under UMASK.
build() {
    (
        umask "$2"
        cmake -S "$source_dir" -B "$1" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
            -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$1" >/dev/null
    ) >"$1.log" 2>&1 || { cat "$1.log" >&2; return 1; }
}
changelog_date=$(sed -n 's/^ -- .*>  //p' "$source_dir/debian/changelog" | head -n 1)
build "$work/first" 022
SOURCE_DATE_EPOCH=$(date -u -d "$changelog_date" +%s) build "$work/second tree" 077

zips=("$work"/first/loQuarn-*-windows-x64.zip)
[[ ${#zips[@]} -eq 1 && -f ${zips[0]} ]] || fail "the build made no single download zip"
zip=${zips[0]}
second="$work/second tree/$(basename "$zip")"
cmp "$zip" "$second" || fail "two builds of the same sources gave different zips"
sha256sum "$zip"
unzip -lv "$zip"

# The three files, in this order, at the top of the zip, dated by the changelog.
names=$(zipinfo -1 "$zip")
[[ $names == $'loQuarn.exe\nPrime.ico\nREADME.txt' ]] || fail "the zip holds: $names"
date=$(date -u -d "$changelog_date" '+%Y-%m-%d %H:%M')
undated=$(unzip -l "$zip" | awk -v date="$date" '$1 ~ /^[0-9]+$/ && NF >= 4 && $2 " " $3 != date')
[[ -z $undated ]] || fail "members not dated $date: $undated"

unzip -q "$zip" -d "$work/unpacked"
cmp "$work/unpacked/loQuarn.exe" "$work/first/loQuarn.exe" || fail "loQuarn.exe is not the one built"
x86_64-w64-mingw32-objdump -f "$work/unpacked/loQuarn.exe" | grep -q 'file format pei-x86-64' ||
    fail "loQuarn.exe is not a 64-bit Windows executable"
cmp "$work/unpacked/Prime.ico" "$source_dir/res/Prime.ico" || fail "Prime.ico is not res/Prime.ico"
text=$work/unpacked/README.txt
version=$(basename "$zip" | sed 's/^loQuarn-\(.*\)-windows-x64\.zip$/\1/')
for words in "loQuarn $version" "double-click loQuarn.exe" "Keep Prime.ico beside loQuarn.exe"; do
    tr -d '\r' <"$text" | tr '\n' ' ' | grep -qF "$words" || fail "README.txt does not say '$words'"
done
# Every line ends in CR LF, for Notepad.
[[ $(grep -c $'\r$' "$text") -eq $(wc -l <"$text") ]] || fail "README.txt has lines without CR LF"

# A SOURCE_DATE_EPOCH of its own dates every member with it.
rm "$zip"
SOURCE_DATE_EPOCH=1700000000 cmake --build "$work/first" >/dev/null
stamped=$(unzip -l "$zip" | awk '$1 ~ /^[0-9]+$/ && NF >= 4 && $2 " " $3 != "2023-11-14 22:13"')
[[ -z $stamped ]] || fail "members not dated by SOURCE_DATE_EPOCH: $stamped"
echo "check-download: the same zip from both builds"
