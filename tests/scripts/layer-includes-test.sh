#!/usr/bin/env bash
# Each library of src/ includes only the headers of the layers below it
# (HACKING.md, "Layers"): the device library none of a front end's, and the
# front ends - the window, `ostrel` (src/cli), `ostreld` (src/service) - none
# of one another's.
# Usage: layer-includes-test.sh SOURCE_DIR
set -uo pipefail
root=$1
below="platform link model sequences curves"
window="controls linkui main dialogs app"
# The folders each folder may include, besides its own.
declare -A allowed=(
  [platform]=""
  [link]="platform"
  [model]="link platform"
  [sequences]="model link platform"
  [curves]="model link platform"
  [device]="$below"
  [cli]="device $below"
  [service]="device $below"
)
for w in $window; do allowed[$w]="$window $below"; done

# Where each header lives; a name two folders share cannot be told apart.
declare -A home=()
for dir in "$root"/src/*/; do
  folder=$(basename "$dir")
  for header in "$dir"*.h; do
    [ -e "$header" ] || continue
    name=$(basename "$header")
    if [ -n "${home[$name]:-}" ]; then
      echo "layers: $name is in src/${home[$name]} and src/$folder" >&2
      exit 2
    fi
    home[$name]=$folder
  done
done

found=0
for dir in "$root"/src/*/; do
  folder=$(basename "$dir")
  [ -n "${allowed[$folder]+set}" ] || { echo "layers: src/$folder has no row" >&2; exit 2; }
  for file in "$dir"*.h "$dir"*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r name; do
      other=${home[$name]:-}
      [ -z "$other" ] || [ "$other" = "$folder" ] && continue
      case " ${allowed[$folder]} " in
        *" $other "*) ;;
        *)
          echo "layers: ${file#"$root"/} includes $name of src/$other" >&2
          found=$((found + 1))
          ;;
      esac
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*\/)?([^"/]+\.h)".*/\2/p' "$file")
  done
done
[ "$found" -eq 0 ] || exit 1
echo "layers: each library includes only the layers below it"
