#!/bin/sh
# bravada --headless --autoplay --levels 10 --seed 1, twice: one line per level, the same lines both
# times, most levels won, the save holds the raised level and the banked coins, and the event log a
# start and a finish per level.
set -eu
game=$1 save=$2 work=$3
rm -rf "$work" && mkdir -p "$work/a" "$work/b"
fail() { echo "FAIL: $*"; exit 1; }
"$game" --headless --autoplay --levels 10 --seed 1 --data-dir "$work/a" >"$work/a.txt" 2>"$work/a.err" || fail "first run exited $?"
"$game" --headless --autoplay --levels 10 --seed 1 --data-dir "$work/b" >"$work/b.txt" 2>"$work/b.err" || fail "second run exited $?"
cat "$work/a.txt"
cmp -s "$work/a.txt" "$work/b.txt" || fail "two runs with one seed printed different lines"
[ "$(wc -l <"$work/a.txt")" -eq 10 ] || fail "expected 10 lines"
pattern='^level [0-9]+ (win|lose) crowd=[0-9]+ coins=[0-9]+ multi=[0-9]+\.[0-9] reward=[0-9]+ seconds=[0-9]+( claimed=x3)?$'
[ "$(grep -Ec "$pattern" "$work/a.txt")" -eq 10 ] || fail "a line is not in the report format"
n=1
while read -r word num rest; do
  [ "$num" -eq "$n" ] || fail "line $n is numbered $num"
  n=$((n + 1))
done <"$work/a.txt"
# A lost level reports no crowd and no reward.
if grep -q " lose " "$work/a.txt"; then
  grep " lose " "$work/a.txt" | grep -Eqv "crowd=0 .* reward=0 " && fail "a lost level reports a crowd or a reward"
fi
wins=$(grep -c " win " "$work/a.txt")
[ "$wins" -ge 6 ] || fail "only $wins of 10 levels won"
banked=$(sed -n 's/.* reward=\([0-9]*\) .*/\1/p' "$work/a.txt" | awk '{s += $1} END {print s}')
# The player buys upgrades and skins now and then and takes coins for adverts; it says so on the log.
bought=$(sed -n 's/.*autoplay: buys an* [a-z]* for \([0-9]*\) coins.*/\1/p' "$work/a.err" | awk '{s += $1} END {print s + 0}')
received=$(sed -n 's/.*autoplay: receives \([0-9]*\) coins.*/\1/p' "$work/a.err" | awk '{s += $1} END {print s + 0}')
spent=$((bought - received))
coins=$((banked - spent))
"$save" dump "$work/a/data001.dat" >"$work/save.json" || fail "bravada-save could not read the save"
grep -q "\"currentLevel\": $wins," "$work/save.json" || fail "the save does not hold level $wins"
grep -q "\"coins\": $coins," "$work/save.json" || fail "the save does not hold the $coins coins ($banked banked, $spent spent)"
[ "$(grep -c '"level_start"' "$work/a/analytics.jsonl")" -eq 10 ] || fail "expected 10 level_start events"
[ "$(grep -c '"level_finish"' "$work/a/analytics.jsonl")" -eq 10 ] || fail "expected 10 level_finish events"
# Seed 3 takes the shop's +300 advert in its first levels: the coins the log says it received are
# in the save, and a level whose triple claim paid reports the tripled reward it banked.
"$game" --headless --autoplay --levels 4 --seed 3 --data-dir "$work/c" >"$work/c.txt" 2>"$work/c.err" || fail "seed 3 exited $?"
grep -q "autoplay: receives 300 coins for an advert" "$work/c.err" || fail "seed 3 no longer takes the +300 advert"
banked3=$(sed -n 's/.* reward=\([0-9]*\) .*/\1/p' "$work/c.txt" | awk '{s += $1} END {print s}')
bought3=$(sed -n 's/.*autoplay: buys an* [a-z]* for \([0-9]*\) coins.*/\1/p' "$work/c.err" | awk '{s += $1} END {print s + 0}')
received3=$(sed -n 's/.*autoplay: receives \([0-9]*\) coins.*/\1/p' "$work/c.err" | awk '{s += $1} END {print s + 0}')
coins3=$((banked3 - bought3 + received3))
"$save" dump "$work/c/data001.dat" | grep -q "\"coins\": $coins3," || fail "seed 3: the save does not hold the $coins3 coins ($banked3 banked, $bought3 spent, $received3 received)"
echo "ok: $wins of 10 won, $banked coins banked, $spent spent; seed 3 received $received3 for adverts"
