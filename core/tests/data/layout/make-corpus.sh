#!/bin/sh
# Regenerates the layout property-test corpus from the benchmark model generator.
# (gen_c4.py needs at least two elements.)
# usage: make-corpus.sh [path/to/gen_c4.py]
set -eu
gen=${1:-/work/shared/bench/gen_c4.py}
cd "$(dirname "$0")"
rm -f gen-*.c4
for n in 2 3 4 5 7 10 15 20; do
  for seed in 1 2 3 4 5 6; do python3 "$gen" "$n" "$seed" > "gen-$n-$seed.c4"; done
done
for n in 30 50 75 100; do
  for seed in 1 2 3; do python3 "$gen" "$n" "$seed" > "gen-$n-$seed.c4"; done
done
for n in 150 200 300; do
  for seed in 1 2; do python3 "$gen" "$n" "$seed" > "gen-$n-$seed.c4"; done
done
