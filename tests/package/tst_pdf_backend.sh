#!/usr/bin/env bash
# The PDF backend of scripts/run keeps every job: the same job number again (a scheduler
# started afresh numbers from 1), even within the same second, gets a file of its own.
set -euo pipefail
backend="$1"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/out"

for copy in first second third; do
    printf '%%PDF %s\n' "$copy" >"$folder/document"
    DEVICE_URI="cartelle-pdf:$folder/out" "$backend" 1 user title 1 "" "$folder/document"
done
# Read from standard input as well, as the scheduler does for a job without a file.
printf '%%PDF fourth\n' | DEVICE_URI="cartelle-pdf:$folder/out" "$backend" 1 user title 1 ""

files=("$folder"/out/cartelle-*-job1*.pdf)
if [[ ${#files[@]} -ne 4 ]]; then
    echo "FAIL: ${#files[@]} files instead of 4: ${files[*]}"
    exit 1
fi
for copy in first second third fourth; do
    if ! grep -lqx "%PDF $copy" "${files[@]}"; then
        echo "FAIL: the $copy job was overwritten"
        exit 1
    fi
done
echo "1 passed, 0 failed"
