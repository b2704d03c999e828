#!/bin/sh
# Launch time to the first frame, started alternately in the same run (median of N launches
# each): wickora-sim itself (settings, sounds, the app's splash) against a bare GTK window, and
# as a second line the engine-only probe (the engine and GTK with a three-object scene). Run
# under a display, e.g.
#   tests/gtk/with-xvfb.sh tests/gtk/launch-ratio.sh build/tests/gtk 15 build/sim/wickora-sim
# Leaves out: the system's first start (caches are warmed by one launch of each first).
set -eu
bin=${1:?folder holding sim_first_frame and bare_gtk_window}
n=${2:-11}
app=${3:-$bin/../../sim/wickora-sim}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
ms() { date +%s%N; }
# From the start to the moment the program reports its first frame (its "first-frame" line),
# so the time either takes to shut down is not counted.
launch() {
  t0=$(ms)
  t1=$("$@" | { read -r _ && ms; cat >/dev/null; })
  echo $(( (t1 - t0) / 1000 ))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v s="$1" -v b="$2" 'BEGIN { printf "%.4f", s / b }'; }
sim() { launch "$app" --first-frame --quiet --data-dir "$data"; }
launch "$bin/bare_gtk_window" >/dev/null   # warm the caches for all three
launch "$bin/sim_first_frame" >/dev/null
sim >/dev/null
bare=""; probe=""; real=""; probeRounds=""; realRounds=""
i=0
while [ $i -lt "$n" ]; do
  tb=$(launch "$bin/bare_gtk_window")
  tr=$(sim)
  tp=$(launch "$bin/sim_first_frame")
  bare="$bare $tb"; real="$real $tr"; probe="$probe $tp"
  # The machine's speed drifts between rounds; launches of one round see the same machine.
  realRounds="$realRounds $(ratio "$tr" "$tb")"
  probeRounds="$probeRounds $(ratio "$tp" "$tb")"
  i=$((i + 1))
done
m() { echo $1 | tr ' ' '\n' | median; }
b=$(m "$bare"); r=$(m "$real"); p=$(m "$probe"); rr=$(m "$realRounds"); pr=$(m "$probeRounds")
awk -v b="$b" -v r="$r" -v p="$p" -v rr="$rr" -v pr="$pr" 'BEGIN {
  printf "bare GTK window: %.1f ms\n", b/1000
  printf "wickora-sim, the splash: %.1f ms, ratio %.2f (median of the rounds: %.2f)\n", r/1000, r/b, rr
  printf "engine-only probe, a scene: %.1f ms, ratio %.2f (median of the rounds: %.2f)\n", p/1000, p/b, pr }'
