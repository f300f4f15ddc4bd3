#!/usr/bin/env bash
# The source package's Build-Depends are all among what scripts/install-deps installs for
# make package, so that the package builds on a machine that script set up.
# Usage: check-build-depends.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
# The field's names alone, without versions; debhelper-compat is debhelper's.
wanted=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$source_dir/debian/control" | sed '$d' |
    sed 's/^Build-Depends://' | tr ',' '\n' | sed 's/([^)]*)//; s/^ *//; s/ *$//' | grep -v '^$' |
    sed 's/^debhelper-compat$/debhelper/' | sort -u)
[[ -n $wanted ]] || { echo "no Build-Depends in debian/control" >&2; exit 1; }
installed=$("$source_dir/scripts/install-deps" --list build package | sort -u)
missing=$(comm -23 <(echo "$wanted") <(echo "$installed"))
if [[ -n $missing ]]; then
    echo "Build-Depends that scripts/install-deps build package leaves out: $missing" >&2
    exit 1
fi
echo "all $(wc -l <<<"$wanted") Build-Depends are installed by scripts/install-deps build package"
