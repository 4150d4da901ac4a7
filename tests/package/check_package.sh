#!/usr/bin/env bash
# Checks a Debian package of Corvel as a user gets it: it holds what a user needs and nothing else
# (no test data), Debian's own checkers pass it (lintian, desktop-file-validate, appstreamcli), its
# version is the one the program, the changelog and the AppStream metadata tell, and the program
# unpacked from it runs without a window from the unpacked tree: the monitor answers and each
# demonstration program, taken from the installed files, loads and runs.
#   tests/package/check_package.sh build/release/corvel_VERSION_ARCH.deb
set -euo pipefail

deb=$(realpath "${1:?name the .deb to check}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    [ -s "$scratch/stderr" ] && sed 's/^/corvel: /' "$scratch/stderr" >&2
    echo "check_package: $*" >&2
    exit 1
}

version=$(dpkg-deb -f "$deb" Version)
installed_kib=$(dpkg-deb -f "$deb" Installed-Size)

# What it holds: the files, without their folders.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort > "$scratch/files"
desktop_files=$(grep -c '^/usr/share/applications/.*\.desktop$' "$scratch/files" || true)
[ "$desktop_files" -eq 1 ] || fail "the package holds $desktop_files desktop entries, not one"
id=$(sed -n 's|^/usr/share/applications/\(.*\)\.desktop$|\1|p' "$scratch/files")
required=(/usr/bin/corvel
          /usr/share/corvel/corvel.rom /usr/share/corvel/corvel.sym /usr/share/corvel/corvel.dbg
          /usr/share/corvel/monitor.s /usr/share/corvel/corvel.inc
          /usr/share/corvel/HELLO.RAM /usr/share/corvel/CLOCK.RAM /usr/share/corvel/TUNE.RAM
          /usr/share/corvel/cc65/corvel.cfg /usr/share/corvel/cc65/corvel.lib /usr/share/corvel/cc65/corvel.h
          /usr/share/corvel/cc65/corvel.inc /usr/share/corvel/cc65/README /usr/share/corvel/cc65/src/crt0.s
          /usr/share/corvel/cc65/examples/hello/hello.c /usr/share/corvel/cc65/examples/hello/Makefile
          /usr/share/doc/corvel/manual.html /usr/share/doc/corvel/monitor.html
          /usr/share/doc/corvel/programs.html
          /usr/share/doc/corvel/pictures/title.png
          /usr/share/doc/corvel/copyright /usr/share/doc/corvel/changelog.gz
          /usr/share/man/man1/corvel.1.gz
          "/usr/share/metainfo/$id.metainfo.xml")
for size in 16 32 48 64 128 256; do
    required+=("/usr/share/icons/hicolor/${size}x$size/apps/$id.png")
done
for file in "${required[@]}"; do
    grep -qxF "$file" "$scratch/files" || fail "the package lacks $file"
done
if grep -E '\.(bin|tsv)$|conformance|LICENSE-GPL|_tests$|_benchmark$|fuzz' "$scratch/files"; then
    fail "the package holds test data or test programs (above)"
fi
id_pattern=${id//./\\.}
allowed="^/usr/bin/corvel$|^/usr/share/corvel/(corvel\.(rom|sym|dbg|inc)|monitor\.s|[A-Z]+\.RAM)$"
allowed+="|^/usr/share/corvel/cc65/(corvel\.(cfg|lib|h|inc)|README|src/[a-z0-9_]+\.s)$"
allowed+="|^/usr/share/corvel/cc65/examples/[a-z]+/([a-z]+\.[cs]|Makefile)$"
allowed+="|^/usr/share/doc/corvel/([a-z]+\.html|copyright|changelog\.gz|pictures/[a-z-]+\.png)$"
allowed+="|^/usr/share/man/man1/corvel\.1\.gz$|^/usr/share/applications/$id_pattern\.desktop$"
allowed+="|^/usr/share/icons/hicolor/[0-9]+x[0-9]+/apps/$id_pattern\.png$"
allowed+="|^/usr/share/metainfo/$id_pattern\.metainfo\.xml$"
if grep -vE "$allowed" "$scratch/files"; then
    fail "the package holds files outside the layout a user gets (above)"
fi

# Debian's checkers. lintian fails on errors and warnings; what it only notes is shown.
lintian_status=0
lintian_report=$(lintian --fail-on error,warning --display-info "$deb" 2>&1) || lintian_status=$?
grep -v 'running with root privileges' <<<"$lintian_report" || true
[ "$lintian_status" -eq 0 ] || fail "lintian found errors or warnings"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
desktop_report=$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1) || \
    fail "desktop-file-validate: $desktop_report"
if grep -v ': hint: ' <<<"$desktop_report"; then
    fail "desktop-file-validate warns (above)"
fi
[ -z "$desktop_report" ] || echo "$desktop_report"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate failed"

# One version: the package's is the program's, the changelog's newest and the newest release's.
metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
grep -q "<id>$id</id>" "$metainfo" || fail "the AppStream metadata's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || \
    fail "the AppStream metadata does not launch $id.desktop"
grep -qxF "Icon=$id" "$root/usr/share/applications/$id.desktop" || fail "the desktop entry's icon is not $id"
newest_release=$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
[ "$newest_release" = "$version" ] || fail "the newest AppStream release is $newest_release, the package $version"
newest_entry=$(gzip -dc "$root/usr/share/doc/corvel/changelog.gz" | head -1)
[ "$newest_entry" = "corvel ($version) unstable; urgency=medium" ] || \
    fail "the changelog begins with '$newest_entry', not version $version"
gzip -t "$root/usr/share/man/man1/corvel.1.gz" || fail "the manual page is not a sound gzip file"

# The program from the unpacked tree, without a display, as a user whose home folder is empty: it
# finds its firmware in the tree's share/corvel, copies it and the demos into the user's data
# folder and writes nothing into the tree. What it says on standard error is shown when a check
# fails.
home="$scratch/home"
work="$scratch/work"
mkdir -p "$home" "$work"
corvel() {
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$home" "$root/usr/bin/corvel" "$@" 2>>"$scratch/stderr")
}
reported=$(corvel --headless --version)
[ "$reported" = "corvel $version" ] || fail "corvel --headless --version says '$reported', the package $version"
before=$(find "$root" | sort)
monitor=$(printf 'D E000\n' | corvel --headless --speed max --cycles 2000000) || \
    fail "the monitor run failed: $monitor"
grep -q 'Corvel Monitor' <<<"$monitor" || fail "no monitor greeting: $monitor"
grep -qE '^E000  ([0-9A-F]{2} ){16}' <<<"$monitor" || fail "the monitor did not answer D E000: $monitor"
for file in corvel.rom corvel.sym corvel.dbg monitor.s corvel.inc HELLO.RAM CLOCK.RAM TUNE.RAM; do
    cmp -s "$home/.local/share/corvel/$file" "$root/usr/share/corvel/$file" || \
        fail "$file was not copied into the user's data folder"
done
[ "$(find "$root" | sort)" = "$before" ] || fail "the program wrote into the installed tree"
demo() { # RAM image, what it shows
    local output
    output=$(printf 'G 0200\n' | corvel --headless --speed max --cycles 8000000 --load "$1") || \
        fail "$1 did not run: $output"
    grep -qF "$2" <<<"$output" || fail "$1 did not show '$2': $output"
}
demo HELLO.RAM 'Hello from the 65C02!'
demo CLOCK.RAM 'Clock on the IRQ clock'
demo TUNE.RAM 'Playing: E E F G'

# A C program built with the installed cc65 kit, as its chapter of the manual shows, runs and its
# status reaches the shell.
kit="$root/usr/share/corvel/cc65"
cp "$kit/examples/hello/hello.c" "$work/"
(cd "$work" && cl65 -t none -C "$kit/corvel.cfg" -g -Ln hello.lbl -Wl --dbgfile,hello.dbg -o hello.prg hello.c \
    "$kit/corvel.lib" 2>>"$scratch/stderr") || fail "the installed cc65 kit did not build hello.c"
hello=$(corvel --headless --speed max --cycles 1000000 --exit-on-stp --load hello.prg --run 0200) || \
    fail "hello.prg built with the installed kit did not end with status 0: $hello"
[ "$hello" = $'Hello, world!\r' ] || fail "hello.prg built with the installed kit printed '$hello'"

echo "check_package: $(basename "$deb"): $(wc -l < "$scratch/files") files, $(stat -c %s "$deb") bytes," \
     "installed size $installed_kib KiB: every check passed"
