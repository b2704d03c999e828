#!/usr/bin/env bash
# Lays every picture of assets/manifest.json out at 1x with its name, one band per kind.
# Usage: contact-sheet.sh WORK_DIR OUT_PNG
set -euo pipefail
work=$1/contact
out=$2
rm -rf "$work"
mkdir -p "$work" "$(dirname "$out")"
bgc='#1d2533'

# band NAME POINTSIZE COLUMNS TILE FILTER [EXCLUDE] (grep -E patterns on the path)
# Pictures smaller than the tile keep their 1x size, centred in it.
band() {
  local name=$1 pt=$2 cols=$3 tile=$4 filter=$5 exclude=${6:-^$} args=()
  while IFS= read -r path; do
    local label=${path#assets/}
    label=${label#images/}
    case "$name" in flags|avatars) label=${label##*/} ;; esac
    args+=(-label "${label%.png}" "$path")
  done < <(python3 -c 'import json,sys; [print(p) for p in json.load(open("assets/manifest.json"))]' | grep -E "$filter" | grep -vE "$exclude" || true)
  [ ${#args[@]} -gt 0 ] || return 0
  montage -background "$bgc" -fill '#e8edf5' -font DejaVu-Sans -pointsize "$pt" -tile "${cols}x" \
    -geometry "${tile}>+6+6" "${args[@]}" "$work/$name.png"
  convert -background "$bgc" -fill '#f7c843' -font DejaVu-Sans-Bold -pointsize 20 label:"  $name" \
    "$work/$name.png" -append "$work/$name-band.png"
}

band backgrounds 11 8 360x572 '(bg|_bg|Background|crop_areaa|popup)\.png$'
band branding 11 6 320x200 '(logo|cup|congratulation|tabbar|search_bar)\.png$'
band icons 10 10 150x90 '^assets/images/([^/]+|setting/.*|EditScenes/.*|CropScene/(crop|cross|rotate)|circles/.*|multipliers/.*|RankingScene/(tabBar_tabSelected|iconTransparent))\.png$' \
  '(bg|_bg|logo|popup|avatar|avatarBack)\.png$'
band avatars 10 9 124x124 '(defaultAvatar|avatar|avatarBack|masks/.*)[^/]*\.png$'
band flags 8 14 150x40 'countryList/flags/'
band spinner 11 1 992x893 'sprites/'

bands=()
for n in backgrounds branding icons avatars flags spinner; do
  [ -f "$work/$n-band.png" ] && bands+=("$work/$n-band.png")
done
convert -background "$bgc" "${bands[@]}" -gravity West -append "$out"
