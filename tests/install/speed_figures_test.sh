#!/usr/bin/env bash
# The README's speed figures are those bench/plot.sh measured and drew:
# its table is docs/speed.md as it stands, it names the date and the
# machine of docs/speed.dat, and the plot it shows was drawn from the same
# measurement (its title holds the same date and machine).
# usage: speed_figures_test.sh SOURCE_DIR
set -euo pipefail
src=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
readme=$src/README.md dat=$src/docs/speed.dat md=$src/docs/speed.md svg=$src/docs/speed.svg
for f in "$dat" "$md" "$svg"; do [[ -s $f ]] || fail "no $f"; done

date=$(sed -n '1s/.*measured //p' "$dat")
machine=$(sed -n '2s/^# machine: //p' "$dat")
runs=$(sed -n '1s/.*fastest and median of \([0-9]*\) runs.*/\1/p' "$dat")
[[ -n $date && -n $machine && -n $runs ]] || fail "speed.dat has no date, machine or run count"
flat=$(tr '\n' ' ' <"$readme" | tr -s ' ')
[[ $flat == *"Measured $date on $machine; the fastest of $runs runs"* ]] ||
  fail "the README does not give the date ($date), machine ($machine) and runs of speed.dat"
grep -qF '![whole-process time against source size](docs/speed.svg)' "$readme" || fail "the README does not show the plot"
[[ $(<"$readme") == *$'\n'"$(<"$md")"$'\n'* ]] || fail "the README's table is not docs/speed.md"
# the rows of the table are the rows of the figures, one for one
[[ $(grep -c '^| [0-9]' "$md") == $(grep -vc '^#' "$dat") ]] || fail "speed.md and speed.dat differ in rows"
grep -qF "$date" "$svg" && grep -qF "fastest of $runs runs" "$svg" || fail "speed.svg is not of this measurement"
echo "speed figures: all checks passed"
