#!/usr/bin/env bash
# Runs the debug adapter's client tests: SOURCE holds them with their package.json and lock file,
# BUILD is where their packages are installed (npm ci, once per lock file) with npm's cache beside
# them, so nothing is kept outside the build tree. CORVEL, CORVEL_FIRMWARE and CORVEL_DAP_PROGRAMS
# name the program, the firmware and the test programs.
set -euo pipefail
source=$1
build=$2
mkdir -p "$build"
if ! cmp -s "$source/package-lock.json" "$build/package-lock.json" || [ ! -d "$build/node_modules" ]; then
    cp "$source/package.json" "$source/package-lock.json" "$build/"
    (cd "$build" && npm ci --no-audit --no-fund --loglevel=error --cache "$build/npm-cache")
fi
export NODE_PATH="$build/node_modules"
exec node --test "$source"/*.test.js
