#!/usr/bin/env bash
# Renders one job line of jobs.tsv at 1x, @2x and @4x and compresses the result.
# Usage: render-one.sh "svg<TAB>png-base<TAB>w<TAB>h<TAB>kind"
set -euo pipefail
export OMP_NUM_THREADS=1  # the jobs already run in parallel; pngquant's own threads only spin
IFS=$'\t' read -r svg base w h kind <<<"$1"
mkdir -p "$(dirname "$base")"
for scale in 1 2 4; do
  suffix=""; [ "$scale" -gt 1 ] && suffix="@${scale}x"
  out="$base$suffix.png"
  raw="$out.raw.png"
  rsvg-convert -w $((w * scale)) -h $((h * scale)) "$svg" -o "$raw"
  case "$kind" in
    mask)
      # masks are true 8-bit grey: white shows, black hides
      convert "$raw" -strip -background black -alpha remove -colorspace Gray -depth 8 -define png:color-type=0 "$out"
      rm -f "$raw" ;;
    *)
      # palette quantisation keeps the set small; fall back to lossless when it would hurt
      if ! pngquant --quality=70-98 --speed=3 --strip --force --output "$out" "$raw" 2>/dev/null; then
        optipng -quiet -o2 -strip all -out "$out" "$raw"
      fi
      rm -f "$raw" ;;
  esac
done
