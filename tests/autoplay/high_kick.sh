#!/bin/sh
# Every fight ends, however hard the kick: headless runs from a save with the kick upgrade at 150,
# 200 and 300 finish every level they are asked for, on several seeds. A body that flies off the
# meter, falls below the track or flies too long counts as at rest, and says so on the log.
set -eu
game=$1 save=$2 work=$3
levels=6
rm -rf "$work" && mkdir -p "$work/fresh"
fail() { echo "FAIL: $*"; exit 1; }
"$game" --headless --frames 2 --data-dir "$work/fresh" >/dev/null 2>&1 || fail "the first start exited $?"
"$save" dump "$work/fresh/data001.dat" >"$work/fresh.json" || fail "bravada-save could not read the first save"
grep -q '"upgradeKick": 0,' "$work/fresh.json" || fail "a first save without the kick at 0"
cut=0
for kick in 150 200 300; do
  for seed in 1 2 3; do
    dir="$work/k$kick-s$seed"
    mkdir -p "$dir"
    # A level or two won already, so the run starts on ordinary levels.
    sed -e "s/\"upgradeKick\": 0,/\"upgradeKick\": $kick,/" -e 's/"currentLevel": 0,/"currentLevel": 2,/' \
      "$work/fresh.json" | "$save" write "$dir/data001.dat" || fail "bravada-save could not write kick $kick"
    # Far more frames than the levels need; a fight that never ends would use them all.
    "$game" --headless --autoplay --levels $levels --seed $seed --frames 90000 --data-dir "$dir" \
      >"$dir/out.txt" 2>"$dir/err.txt" || fail "kick $kick seed $seed exited $?"
    done_levels=$(grep -Ec '^level [0-9]+ (win|lose) ' "$dir/out.txt" || true)
    [ "$done_levels" -eq $levels ] || fail "kick $kick seed $seed finished $done_levels of $levels levels"
    n=$(grep -c 'EndScript: the opponent' "$dir/err.txt" || true)
    cut=$((cut + n))
    echo "kick $kick seed $seed: $done_levels levels, $n fights stopped short"
  done
done
# At these kicks some flights leave the meter: the fault this guards against is really exercised.
[ "$cut" -gt 0 ] || fail "no flight was stopped short: the runs did not meet a runaway body"
echo "ok: every fight ended ($cut stopped short)"
