#!/usr/bin/env bash
# Every asset the app's code names by a whole path exists; every picture also at @2x and @4x
# and in the manifest (which the picture-size test checks).
set -euo pipefail
root=$1
cd "$root"
status=0
names=$(grep -rhoE '"assets/[^"]+\.(png|jpg|mp3|json)"' app | tr -d '"' | sort -u)
[ -n "$names" ] || { echo "no asset names found in app/"; exit 1; }
while IFS= read -r f; do
  if [ ! -f "$f" ]; then echo "missing: $f"; status=1; continue; fi
  case "$f" in
    *.png)
      base=${f%.png}
      for v in @2x @4x; do [ -f "$base$v.png" ] || { echo "missing: $base$v.png"; status=1; }; done
      grep -qF "\"$f\"" assets/manifest.json || { echo "not in assets/manifest.json: $f"; status=1; } ;;
  esac
done <<< "$names"
[ "$status" -eq 0 ] && echo "$(echo "$names" | wc -l) asset names used by the app all present"
exit "$status"
