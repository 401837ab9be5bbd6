#!/usr/bin/env bash
# The deb-src entries scripts/install-deps derives from a machine's binary entries: sample
# source lists in a temp folder -> the entries it prints.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failures=0

# check LABEL EXPECTED LIST...: the entries printed for bookworm from the lists.
check() {
  local label=$1 expected=$2
  shift 2
  local got
  got=$("$script" --print-deb-src bookworm "$@")
  if [ "$got" != "$expected" ]; then
    printf 'FAIL %s\n--- expected\n%s\n--- got\n%s\n' "$label" "$expected" "$got"
    failures=$((failures + 1))
  else
    echo "ok   $label"
  fi
}

cat >a.sources <<'LIST'
types: deb
# field names in any case, suites by their names
URIS: http://mirror.example/debian
suites: stable stable-updates
Components: main contrib
signed-by: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main

Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main
Enabled: No

Types: deb
URIs: https://deb.example/node
Suites: nodistro
Components: main
LIST
check "deb822: any case, suite names and security carried, disabled and other releases left" \
  "Types: deb-src
URIS: http://mirror.example/debian
suites: stable stable-updates
Components: main contrib
signed-by: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main" a.sources

cat >b.list <<'LIST'
deb http://mirror.example/debian bookworm main
deb [signed-by=/k.gpg arch=amd64] http://mirror.example/debian bookworm-updates main
deb http://security.example/debian-security bookworm-security main
deb http://old.example/debian-security stable/updates main
# deb http://commented.example/debian bookworm main
deb-src http://already.example/debian bookworm main
deb https://packages.example/apt nodistro main
LIST
check "one-line: -updates, security and stable/updates kept, others left" \
  "deb-src http://mirror.example/debian bookworm main
deb-src [signed-by=/k.gpg arch=amd64] http://mirror.example/debian bookworm-updates main
deb-src http://security.example/debian-security bookworm-security main
deb-src http://old.example/debian-security stable/updates main" b.list

check "a list that does not exist prints nothing" "" missing.sources

exit $((failures > 0))
