#!/usr/bin/env bash
# Renders the spinner's frames and places them on the sheet at 1x, @2x and @4x.
# Usage: spinner-sheet.sh FRAME_DIR OUT_BASE SHEET_W SHEET_H FRAME_SIZE
set -euo pipefail
export OMP_NUM_THREADS=1  # the jobs already run in parallel; pngquant's own threads only spin
dir=$1 base=$2 sheet_w=$3 sheet_h=$4 frame=$5
mkdir -p "$(dirname "$base")"
for scale in 1 2 4; do
  cut -f1 "$dir/frames.tsv" | xargs -P "$(nproc)" -I{} \
    rsvg-convert -w $((frame * scale)) -h $((frame * scale)) "$dir/{}.svg" -o "$dir/{}@$scale.png"
  args=()
  while IFS=$'\t' read -r name x y; do
    args+=("$dir/$name@$scale.png" -geometry "+$((x * scale))+$((y * scale))" -composite)
  done <"$dir/frames.tsv"
  suffix=""; [ "$scale" -gt 1 ] && suffix="@${scale}x"
  convert -size "$((sheet_w * scale))x$((sheet_h * scale))" xc:none "${args[@]}" "$dir/sheet$scale.png"
  pngquant --quality=70-98 --speed=3 --strip --force --output "$base$suffix.png" "$dir/sheet$scale.png"
done
