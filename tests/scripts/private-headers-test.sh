#!/usr/bin/env bash
# A header private to its folder (HACKING.md, "Who knows whom") is included by
# no file outside that folder: not by another library of src/, nor by a test,
# a tool, a benchmark or a fuzzer. The folder's own files may include it.
# Usage: private-headers-test.sh SOURCE_DIR
set -uo pipefail
root=$1
# Folder-private headers, by their path from the source folder.
private=(
  src/model/LSettingFir.h  # the settings table's FIR and link-group rows
)
found=0
for header in "${private[@]}"; do
  [ -f "$root/$header" ] || { echo "private headers: no $header" >&2; exit 2; }
  folder=$(dirname "$header")
  name=$(basename "$header")
  while IFS= read -r file; do
    [ "$(dirname "$file")" = "$root/$folder" ] && continue
    echo "private headers: ${file#"$root"/} includes $name, private to $folder" >&2
    found=$((found + 1))
  done < <(grep -rlE --include='*.h' --include='*.cpp' --include='*.hpp' --include='*.cc' \
    "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]([^\">]*/)?$name[\">]" \
    "$root/src" "$root/tests" "$root/tools" "$root/bench" "$root/fuzz" 2>/dev/null)
done
[ "$found" -eq 0 ] || exit 1
echo "private headers: each included only in its own folder"
