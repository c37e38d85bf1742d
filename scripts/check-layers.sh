#!/usr/bin/env bash
# The include rule of the tree: the door library (door, output, comm, util) and the game (app,
# but for main.cpp, which builds the PC) reach platform/ only through platform/runtime/, and
# platform/ includes nothing of the door. Prints each include that breaks it; fails if any does.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=$(git grep -n -E '#include "platform/(pc|dos|host)/' -- door output comm util app ':!app/main.cpp' || true)
up=$(git grep -n -E '#include "(app|door|output|comm|util)/' -- platform || true)
if [ -n "$bad$up" ]; then
  [ -z "$bad" ] || printf 'past the runtime:\n%s\n' "$bad" >&2
  [ -z "$up" ] || printf 'platform/ including the door:\n%s\n' "$up" >&2
  exit 1
fi
echo "layers: the library reaches platform/ only through its runtime"
