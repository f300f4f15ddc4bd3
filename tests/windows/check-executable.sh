#!/usr/bin/env bash
# Cross-builds loQuarn.exe with the MinGW-w64 toolchain and checks the file itself:
# its format and subsystem, the Win32 functions it imports, the DLLs it needs, and
# its two resources. Usage: check-executable.sh SOURCE_DIR BUILD_DIR [WERROR]
set -uo pipefail

source_dir=$1
build_dir=$2
werror=${3:-OFF}

tools=(x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres
       x86_64-w64-mingw32-objdump wrestool icotool)
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/install-deps windows installs it)"
        exit 77
    fi
done

# Flags meant for the host compiler, such as sanitizers, must not reach the cross-build.
unset CC CXX CFLAGS CXXFLAGS LDFLAGS RCFLAGS

cmake -S "$source_dir" -B "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DLOQUARN_WERROR="$werror" >/dev/null || exit 1
cmake --build "$build_dir" -j "$(nproc)" || exit 1

exe=$build_dir/loQuarn.exe
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

headers=$(x86_64-w64-mingw32-objdump -p "$exe") || exit 1

grep -q 'file format pei-x86-64' <<<"$headers" || fail "not a PE file for x86-64"
grep -Eq '^Magic[[:space:]]+020b' <<<"$headers" || fail "not PE32+"
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not the Windows GUI subsystem"

# One "DLL function" line per imported name, DLL names in upper case.
imports=$(awk '
    /^[[:space:]]*DLL Name:/ { dll = toupper($3); sub(/\.DLL$/, "", dll); listing = 0; next }
    /Hint\/Ord Member-Name/ { listing = 1; next }
    listing && NF == 0 { listing = 0; next }
    listing && NF >= 3 { print dll, $3 }
' <<<"$headers")
dlls=$(grep -E '^[[:space:]]*DLL Name:' <<<"$headers" | awk '{print $3}')

user32_calls=(RegisterClassA CreateWindowExA GetWindowLongA SetWindowLongA ShowWindow
              UpdateWindow MoveWindow EnableWindow GetMessageA TranslateMessage DispatchMessageA
              DefWindowProcA PostQuitMessage DestroyWindow BeginPaint EndPaint GetDC ReleaseDC
              SetFocus SendMessageA GetWindowTextA CreateMenu CreatePopupMenu AppendMenuA SetMenu
              MessageBoxA LoadImageA)
gdi32_calls=(CreateSolidBrush SetTextColor SetBkColor TextOutA)
for function in "${user32_calls[@]}"; do
    grep -qx "USER32 $function" <<<"$imports" || fail "USER32 $function is not imported"
done
for function in "${gdi32_calls[@]}"; do
    grep -qx "GDI32 $function" <<<"$imports" || fail "GDI32 $function is not imported"
done

wide=$(grep -E '^(USER32|GDI32) [A-Za-z0-9_]*W$' <<<"$imports")
[[ -z "$wide" ]] || fail "wide entry points imported:" $wide

# The system DLLs are all the file needs; a MinGW runtime DLL would have to ship beside it.
runtime=$(grep -Ei '^lib' <<<"$dlls")
[[ -z "$runtime" ]] || fail "needs MinGW runtime DLLs:" $runtime

resources=$(wrestool -l "$exe") || exit 1
grep -q -- "--type=14 --name='IDI_APPLICATION'" <<<"$resources" ||
    fail "no icon group named IDI_APPLICATION; resources are: $resources"
grep -q -- "--type=24 --name=1 " <<<"$resources" ||
    fail "no manifest of type 24 with identifier 1; resources are: $resources"

icon=$build_dir/IDI_APPLICATION.ico
if wrestool -x --type=14 --name=IDI_APPLICATION -o "$icon" "$exe" 2>/dev/null; then
    images=$(icotool -l "$icon")
    expected='--icon --index=1 --width=175 --height=148 --bit-depth=8 --palette-size=256'
    [[ "$images" == "$expected" ]] || fail "icon group holds: $images; expected: $expected"
    # wrestool pads what it writes with zeros, so only the original's length is compared.
    original=$source_dir/res/Prime.ico
    cmp -s -n "$(stat -c %s "$original")" "$icon" "$original" ||
        fail "the icon group differs from res/Prime.ico"
else
    fail "cannot extract the icon group"
fi

manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
grep -Eq '<requestedExecutionLevel[[:space:]]+level="asInvoker"' <<<"$manifest" ||
    fail "manifest does not ask for the execution level asInvoker"
# Windows Vista, 7, 8, 8.1 and 10.
supported_os=(e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a
              4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78
              8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a)
for id in "${supported_os[@]}"; do
    grep -Eqi "<supportedOS[[:space:]]+Id=\"\\{$id\\}\"" <<<"$manifest" ||
        fail "manifest does not list the supported system {$id}"
done

if ((failures > 0)); then
    echo "$failures check(s) failed for $exe"
    exit 1
fi
echo "$exe: PE32+ GUI executable, ${#user32_calls[@]} USER32 and ${#gdi32_calls[@]} GDI32" \
     "ANSI imports, no runtime DLLs, icon group and manifest present ($(stat -c %s "$exe") bytes)"
