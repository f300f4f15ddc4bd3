#!/usr/bin/env bash
# Builds the Debian package as a packager does (scripts/build-package: dpkg-buildpackage
# -us -uc -b on a clean copy of the sources) twice, at once, in different folders and under
# different umasks: the two must be the same bytes. (No space in the folders' names:
# dpkg-buildflags' path map, which keeps the folder out of the debugging data, is not quoted.) Then checks the package as Debian's
# tools see it: its dependencies (the distribution's shared C++ runtime among them), its
# files under /usr, its menu entry, lintian without errors or warnings; and installs it
# into a scratch root with dpkg, starts the program there as its menu entry says, and purges
# it, which must leave the root as it was.
# Usage: check-package.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d /tmp/loquarn-package-XXXXXX)
xvfb=
cleanup() {
    [[ -z $xvfb ]] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
unset SOURCE_DATE_EPOCH
# Debian's tools speak and sort in the locale: the checks below read their English.
export LC_ALL=C.UTF-8

fail() {
    echo "check-package: $*" >&2
    exit 1
}

# build_package FOLDER UMASK: the package built in FOLDER under UMASK.
build_package() {
    (umask "$2" && JOBS=$jobs "$source_dir/scripts/build-package" "$1") >"$1.log" 2>&1 ||
        { cat "$1.log" >&2; return 1; }
}
# The two builds share the machine.
jobs=$(( ($(nproc) + 1) / 2 ))
build_package "$work/first" 022 &
first=$!
build_package "$work/second" 002 &
second=$!
wait "$first" || fail "the first package build failed"
wait "$second" || fail "the second package build failed"

debs=("$work"/first/loquarn_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "dpkg-buildpackage made no single loquarn .deb"
deb=${debs[0]}
cmp "$deb" "$work/second/$(basename "$deb")" ||
    fail "two builds of the same sources gave different packages"

info=$(dpkg-deb --info "$deb")
echo "$info"
# The package names alone, without versions or alternatives' bars.
names_of() {
    sed -n "s/^ $1: //p" <<<"$info" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//'
}
depends=$(names_of Depends)
recommends=$(names_of Recommends)
# dpkg-shlibdeps finds the libraries the program and the display modules link, the C++
# runtime among them; the font, and the X libraries the X11 module loads when it first needs
# them, are named by hand.
for needed in libc6 libstdc++6 libx11-6 libxext6 libxcursor1 libxrandr2 libfreetype6 \
    libfontconfig1 libpng16-16 libwayland-client0 libxkbcommon0 libdecor-0-0 fonts-dejavu-core; do
    grep -qxF "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
# The accessibility module's libraries: the program starts and works without them.
for optional in libatk1.0-0 libatk-bridge2.0-0 libglib2.0-0; do
    grep -qxF "$optional" <<<"$recommends" || fail "Recommends lacks $optional: $recommends"
    ! grep -qxF "$optional" <<<"$depends" || fail "$optional is in Depends: $depends"
done
grep -q '^ Package: loquarn$' <<<"$info" || fail "the package is not called loquarn"
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
grep -q "^ Version: $version\$" <<<"$info" || fail "the version is not $version"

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
    ./usr/share/doc/loquarn/changelog.gz
    ./usr/share/man/man1/loQuarn.1.gz
)
for side in 16 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${side}x${side}/apps/$id.png")
done
files=$(awk '$1 !~ /^[dl]/ {print $NF}' <<<"$contents" | sort)
[[ $files == "$(printf '%s\n' "${expected[@]}" | sort)" ]] ||
    fail "the package's files are not those expected: $files"
for link in "./usr/bin/loquarn -> loQuarn" "./usr/share/man/man1/loquarn.1.gz -> loQuarn.1.gz"; do
    grep -qF "$link" <<<"$contents" || fail "the package lacks the link $link"
done
# Every member carries the date of the changelog's last entry.
date=$(date -u -d "@$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)" \
    '+%Y-%m-%d %H:%M')
stamped=$(awk -v date="$date" '$4 " " $5 != date' <<<"$contents")
[[ -z $stamped ]] || fail "members not dated $date: $stamped"

dpkg-deb -x "$deb" "$work/unpacked"
# The distribution's C++ runtime, shared, in the program and in each module.
for elf in usr/bin/loQuarn usr/libexec/loquarn/loquarn-{accessibility,wayland,x11}.so; do
    objdump -p "$work/unpacked/$elf" | grep -q 'NEEDED *libstdc++\.so\.6$' ||
        fail "$elf does not use the shared C++ runtime"
done
# Under /usr the menu entry names the command, which is on every PATH, and starts it where
# the package puts Prime.ico.
entry=$work/unpacked/usr/share/applications/$id.desktop
grep -qx 'Exec=loQuarn' "$entry" || fail "the menu entry's Exec is not loQuarn"
grep -qx 'Path=/usr/share/loQuarn' "$entry" || fail "the menu entry's Path is not /usr/share/loQuarn"

# lintian refuses to run as root only in spirit: it says so, and goes on.
report=$(lintian -I --pedantic "$work/first/loquarn_${version}_"*.changes 2>&1 |
    grep -v '^running with root privileges' || true)
echo "lintian -I --pedantic: ${report:-no tags}"
if grep -Eq '^[EW]: ' <<<"$report"; then
    fail "lintian found errors or warnings"
fi

# Installed by dpkg into a scratch root with a database of its own, then purged: the root
# must hold again exactly what it held: the files of other programs beside the package's
# stay, and so do their folders.
root=$work/root
admin=$work/dpkg
mkdir -p "$root/usr/bin" "$root/usr/share/applications" "$admin/updates" "$admin/info"
touch "$root/usr/bin/other" "$root/usr/share/applications/other.desktop" "$admin/status"
listing() { (cd "$root" && find . -printf '%M %p %l\n' | sort); }
before=$(listing)
dpkg_scratch=(dpkg --root="$root" --admindir="$admin" --force-not-root --force-depends
              --force-script-chrootless --log=/dev/null)
# The scratch database knows none of the libraries: their absence is no news.
"${dpkg_scratch[@]}" --install "$deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "dpkg could not install the package"; }
for file in "${expected[@]}"; do
    [[ -f $root/${file#./} ]] || fail "dpkg did not install $file"
done

# The program as the installed menu entry starts it: the command from the root's bin
# folder, in the folder its Path names, on an X server of its own.
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
read -r -t 15 number <"$work/display" || fail "Xvfb did not start"
program=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$id.desktop")
folder=$(sed -n 's/^Path=//p' "$root/usr/share/applications/$id.desktop")
(cd "$root$folder" && exec env -i PATH="$root/usr/bin:/usr/bin:/bin" DISPLAY=":$number" \
    "$program" </dev/null >"$work/program.log" 2>&1) &
pid=$!
window=$(DISPLAY=":$number" timeout 15 xdotool search --sync --onlyvisible --class loQuarn |
    head -n 1) || true
[[ -n $window ]] || { cat "$work/program.log" >&2; fail "the installed program showed no window"; }
# Its window icon comes from Prime.ico in the folder it started in.
DISPLAY=":$number" xprop -id "$window" _NET_WM_ICON | grep -q '_NET_WM_ICON(CARDINAL) = ' ||
    fail "the installed program's window has no icon"
kill "$pid"
wait "$pid" 2>/dev/null || true

"${dpkg_scratch[@]}" --purge loquarn >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log" >&2; fail "dpkg could not purge the package"; }
after=$(listing)
[[ $before == "$after" ]] || fail "the purge left the root changed: $(diff <(echo "$before") <(echo "$after"))"
echo "check-package: built twice the same, lintian clean, installed, started and purged"
