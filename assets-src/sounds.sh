#!/usr/bin/env bash
# Synthesises the app's sounds with sox and encodes them with lame.
# Usage: sounds.sh WORK_DIR OUT_DIR
set -euo pipefail
export SOX_OPTS=-R   # pluck and noise use a fixed seed, so the files come out the same each run
work=$1/sounds
out=$(mkdir -p "$2" && cd "$2" && pwd)
rm -rf "$work"
mkdir -p "$work" "$out"
cd "$work"

S=(sox -q -n -r 44100 -b 16)   # every piece: 44.1 kHz, 16 bit, mono unless said otherwise

# lame NAME BITRATE: wav -> mp3; effects are mono at modest rates to keep the files small
enc() { lame --quiet --noreplaygain -m m -b "$2" "$1.wav" "$out/$1.mp3"; }

# Button tap: a soft wooden tock.
"${S[@]}" -c 1 btnTap.wav synth 0.07 pluck 1320 lowpass 5000 fade 0 0.07 0.05 norm -9

# Correct: a quick rising major arpeggio.
"${S[@]}" -c 4 "c.mc.wav" synth 0.75 pluck E5 pluck G5 pluck C6 pluck E6 delay 0 0.07 0.14 0.21
sox -q "c.mc.wav" c.wav remix - fade 0 0.75 0.35
sox -q c.wav correct.wav reverb 30 50 40 norm -7

# Wrong: two falling muted tones.
"${S[@]}" -c 2 "w.mc.wav" synth 0.55 sawtooth 233 sawtooth 175 delay 0 0.17
sox -q "w.mc.wav" w.wav remix - lowpass 700 tremolo 18 35 fade 0 0.55 0.25
sox -q w.wav wrong.wav norm -8

# Sliding panels: shaped pink-noise whooshes.
"${S[@]}" -c 1 swipeSound.wav synth 0.32 pinknoise highpass 500 lowpass 3500 fade t 0.14 0.32 0.18 norm -13
"${S[@]}" -c 1 panelSwipeSound.wav synth 0.24 pinknoise highpass 300 lowpass 2200 fade t 0.09 0.24 0.15 norm -13

# Start countdown: three beeps a second apart, then a bright "GO".
"${S[@]}" -c 2 "beep.mc.wav" synth 0.14 sine 880 sine 1760
sox -q "beep.mc.wav" beep.wav remix - fade 0 0.14 0.08 pad 0 0.86
"${S[@]}" -c 3 "go.mc.wav" synth 0.55 sine 1318.5 sine 1760 sine 2637
sox -q "go.mc.wav" go.wav remix - fade 0 0.55 0.35
sox -q beep.wav beep.wav beep.wav go.wav quizCounter.wav norm -9

# Question timer: tick-tock for the 19 seconds the sound runs, quicker over the last five.
"${S[@]}" -c 1 tick.wav synth 0.035 pluck 2100 highpass 800 fade 0 0.035 0.03 pad 0 0.465
"${S[@]}" -c 1 tock.wav synth 0.035 pluck 1500 highpass 600 fade 0 0.035 0.03 pad 0 0.465
"${S[@]}" -c 1 tick-fast.wav synth 0.03 pluck 2400 highpass 800 fade 0 0.03 0.025 pad 0 0.22
sox -q tick.wav tock.wav second.wav
sox -q tick-fast.wav tick-fast.wav tick-fast.wav tick-fast.wav second-fast.wav
sox -q $(for _ in $(seq 14); do echo second.wav; done) $(for _ in $(seq 5); do echo second-fast.wav; done) t.wav
sox -q t.wav quizSound.wav norm -16

# Result: a short brass-like fanfare.
"${S[@]}" -c 4 "f1.mc.wav" synth 0.9 sawtooth C4 sawtooth E4 sawtooth G4 sawtooth C5 delay 0 0.1 0.2 0.3
sox -q "f1.mc.wav" f1.wav remix - lowpass 1800 fade 0.01 0.9 0.4
"${S[@]}" -c 3 "f2.mc.wav" synth 1.1 sawtooth C5 sawtooth E5 sawtooth G5
sox -q "f2.mc.wav" f2.wav remix - lowpass 2200 tremolo 5 15 fade 0.02 1.1 0.7
sox -q f1.wav f2.wav f.wav
sox -q f.wav result.wav reverb 40 50 60 norm -9

# Local reminder: a gentle two-note chime ("trr-unn").
"${S[@]}" -c 2 "tr.mc.wav" synth 0.9 pluck A5 pluck E5 delay 0 0.16
sox -q "tr.mc.wav" tr.wav remix - tremolo 22 25 fade 0 0.9 0.5
sox -q tr.wav trunn.wav reverb 30 50 50 norm -8

# Background music: a 9.6 s loop of C - G - Am - F (one bar each at 100 bpm): soft pad,
# plucked arpeggio in eighths, round bass. Quiet, so effects sit on top of it.
bar() { # NAME ROOT_BASS "PAD NOTES" "EIGHT ARPEGGIO NOTES"
  local name=$1 bass=$2 pad=$3 arp=$4 parts=() i=0
  # shellcheck disable=SC2086
  "${S[@]}" -c 3 "$name-pad.mc.wav" synth 2.4 $(for n in $pad; do echo sine "$n"; done)
  sox -q "$name-pad.mc.wav" "$name-pad.wav" remix - lowpass 1200 tremolo 0.8 20 fade 0.04 2.4 0.04 gain -12
  "${S[@]}" -c 1 "$name-bass.wav" synth 2.4 sine "$bass" fade 0.02 2.4 0.3 gain -9
  for n in $arp; do
    "${S[@]}" -c 1 "$name-n$i.wav" synth 0.3 pluck "$n" fade 0 0.3 0.2 gain -10
    parts+=("$name-n$i.wav"); i=$((i + 1))
  done
  sox -q "${parts[@]}" "$name-arp.wav"
  sox -q -m "$name-pad.wav" "$name-bass.wav" "$name-arp.wav" "$name.wav"
}
bar b1 C3 "C4 E4 G4" "C5 E5 G5 E5 C6 G5 E5 G5"
bar b2 G2 "B3 D4 G4" "B4 D5 G5 D5 B5 G5 D5 G5"
bar b3 A2 "C4 E4 A4" "A4 C5 E5 C5 A5 E5 C5 E5"
bar b4 F2 "C4 F4 A4" "A4 C5 F5 C5 A5 F5 C5 F5"
sox -q b1.wav b2.wav b3.wav b4.wav m.wav
sox -q m.wav bgmusic.wav reverb 35 50 70 norm -13

for s in btnTap correct wrong swipeSound panelSwipeSound quizCounter result trunn; do enc "$s" 64; done
enc quizSound 32
enc bgmusic 64
