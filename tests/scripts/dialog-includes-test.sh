#!/usr/bin/env bash
# Dialogs do not include each other (HACKING.md, "Who knows whom"): no file of
# src/dialogs includes another dialog's header (FName.h), but its own, and
# LPresetList, the lists' common base, the header of the name dialog it opens.
# What one dialog needs of another is handed to it by its set in src/app.
# Usage: dialog-includes-test.sh SOURCE_DIR
set -uo pipefail
dialogs=$1/src/dialogs
[ -d "$dialogs" ] || { echo "dialog includes: no $dialogs" >&2; exit 2; }
found=0
for file in "$dialogs"/*.h "$dialogs"/*.cpp; do
  name=$(basename "$file")
  own=${name%.*}.h
  while IFS= read -r header; do
    [ "$header" = "$own" ] && continue
    [ "$name" = LPresetList.cpp ] && [ "$header" = FStoreName.h ] && continue
    echo "dialog includes: $name includes $header, another dialog's header" >&2
    found=$((found + 1))
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(F[A-Z][A-Za-z0-9]*\.h\)".*/\1/p' "$file")
done
[ "$found" -eq 0 ] || exit 1
echo "dialog includes: no dialog includes another"
