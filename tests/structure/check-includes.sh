#!/usr/bin/env bash
# Fails on any include in src/ that runs against the layers: a folder may
# include only its own layer or lower ones, and analysis and download, which
# share a layer, never include each other.
#   1 platform   2 minutefiles   3 analysis, download, accounts   4 app
set -euo pipefail
src=${1:?usage: check-includes.sh SRC_DIR}

layer() {
    case $1 in
    platform) echo 1 ;;
    minutefiles) echo 2 ;;
    analysis | download | accounts) echo 3 ;;
    app) echo 4 ;;
    *) echo 0 ;;
    esac
}

status=0
while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    from=${rel%%/*}
    from_layer=$(layer "$from")
    if ((from_layer == 0)); then
        echo "$rel: folder '$from' has no layer" >&2
        status=1
        continue
    fi
    while IFS= read -r line; do
        target=${line#*\"}
        target=${target%%\"*}
        [[ $target == */* ]] || continue
        to=${target%%/*}
        to_layer=$(layer "$to")
        if ((to_layer == 0 || to_layer > from_layer)); then
            echo "$rel includes $target: a lower layer includes a higher one" >&2
            status=1
        elif [[ ($from == analysis && $to == download) || ($from == download && $to == analysis) ]]; then
            echo "$rel includes $target: analysis and download never include each other" >&2
            status=1
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

((status == 0)) && echo "includes follow the layers"
exit "$status"
