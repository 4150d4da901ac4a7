#!/usr/bin/env bash
# Packs the VS Code extension into BUILD/corvel-debug.vsix: the extension copied there with the
# project's licence, its one tool (@vscode/vsce, pinned with every package it needs in
# package-lock.json) installed there with npm's cache beside it, nothing published.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:?name the folder to pack in}
mkdir -p "$build"
cp "$here/package.json" "$here/package-lock.json" "$here/extension.js" "$here/README.md" "$here/.vscodeignore" "$build/"
cp "$here/../../LICENSE" "$build/LICENSE"
cd "$build"
if [ ! -x node_modules/.bin/vsce ] || ! cmp -s package-lock.json node_modules/.package-lock.json.source; then
    npm ci --no-audit --no-fund --loglevel=error --cache "$build/npm-cache"
    cp package-lock.json node_modules/.package-lock.json.source
fi
rm -f corvel-debug.vsix
node_modules/.bin/vsce package --no-dependencies --allow-missing-repository --out corvel-debug.vsix >/dev/null
# The package holds the extension's manifest and code.
listing=$(unzip -l corvel-debug.vsix)
for part in extension/package.json extension/extension.js extension/LICENSE.txt; do
    grep -q " $part\$" <<<"$listing" || { echo "pack.sh: corvel-debug.vsix lacks $part" >&2; exit 1; }
done
echo "Packed $build/corvel-debug.vsix"
