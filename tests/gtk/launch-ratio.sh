#!/bin/sh
# Launch time to the first frame: the simulator's window against a bare GTK window, started
# alternately in the same run (median of N launches each). Run under a display, e.g.
#   tests/gtk/with-xvfb.sh tests/gtk/launch-ratio.sh build/tests/gtk 15
set -eu
bin=${1:?folder holding sim_first_frame and bare_gtk_window}
n=${2:-11}
ms() { date +%s%N; }
# From the start to the moment the program reports its first frame (its "first-frame" line),
# so the time either takes to shut down is not counted.
launch() {
  t0=$(ms)
  t1=$("$@" | { read -r _ && ms; cat >/dev/null; })
  echo $(( (t1 - t0) / 1000 ))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
launch "$bin/bare_gtk_window" >/dev/null   # warm the caches for both
launch "$bin/sim_first_frame" >/dev/null
bare=""; sim=""; empty=""; rounds=""
i=0
while [ $i -lt "$n" ]; do
  tb=$(launch "$bin/bare_gtk_window")
  ts=$(launch "$bin/sim_first_frame")
  bare="$bare $tb"
  sim="$sim $ts"
  empty="$empty $(launch "$bin/sim_first_frame" --empty)"
  # The machine's speed drifts between rounds; launches of one round see the same machine.
  rounds="$rounds $(awk -v s="$ts" -v b="$tb" 'BEGIN { printf "%.4f", s / b }')"
  i=$((i + 1))
done
b=$(echo $bare | tr ' ' '\n' | median)
s=$(echo $sim | tr ' ' '\n' | median)
e=$(echo $empty | tr ' ' '\n' | median)
r=$(echo $rounds | tr ' ' '\n' | median)
awk -v b="$b" -v s="$s" -v e="$e" -v r="$r" 'BEGIN { printf "bare GTK window: %.1f ms\nsimulator window, empty stage: %.1f ms (%.2f)\nsimulator window, a scene: %.1f ms\nratio: %.2f (median of the rounds: %.2f)\n", b/1000, e/1000, e/b, s/1000, s/b, r }'
