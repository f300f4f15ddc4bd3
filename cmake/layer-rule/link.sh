#!/bin/sh
# Runs a layer's link; when it fails, says which rule the undefined references break.
# Usage: link.sh <layer> <layers below, comma-separated> <link command>...
layer=$1
below=$(echo "$2" | sed 's/,/, /g')
shift 2
"$@" && exit 0
status=$?
echo "layer rule: $layer calls only its own code and the layers below it ($below)," \
     "through their public headers; the undefined references above are calls against" \
     "the direction (a layer below reaches one above only through a table it is handed)." >&2
exit $status
