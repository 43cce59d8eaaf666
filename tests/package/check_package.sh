#!/usr/bin/env bash
# Reads a built Debian package back, as a user installing it would meet it: the control fields
# (a real maintainer address, the description as its written lines), the installed files (a
# stripped program, the manual page and changelog gzipped without a time stamp, a
# machine-readable copyright file, the help file), and lintian, which must find no error or
# warning that the package does not override with a reason.
#
#   check_package.sh PACKAGE.deb SOURCE_DIR
set -euo pipefail

deb="${1:?usage: check_package.sh PACKAGE.deb SOURCE_DIR}"
source_dir="${2:?usage: check_package.sh PACKAGE.deb SOURCE_DIR}"
failures=0
fail() {
  echo "package check: $*" >&2
  failures=$((failures + 1))
}

dpkg-deb --info "$deb" >/dev/null || { echo "package check: $deb is not a package" >&2; exit 1; }
field() { dpkg-deb --field "$deb" "$1"; }

[ "$(field Package)" = vuvivuda ] || fail "Package is '$(field Package)'"
version="$(field Version)"
[ -n "$version" ] || fail "no Version"
depends="$(field Depends)"
grep -q 'libc6' <<<"$depends" || fail "Depends lacks libc6: $depends"
grep -q 'libstdc++' <<<"$depends" || fail "Depends lacks libstdc++: $depends"
maintainer="$(field Maintainer)"
grep -qE '^[^<>]+ <[^@<> ]+@[a-z0-9-]+(\.[a-z0-9-]+)+>$' <<<"$maintainer" ||
  fail "Maintainer is not a name with a mail address: $maintainer"
grep -qiE '@(localhost|[^>]*\.(localdomain|local|invalid))>' <<<"$maintainer" &&
  fail "Maintainer has no reachable mail host: $maintainer"

# The description: a synopsis line, then the lines of packaging/description, each led by one
# blank, an empty line as " ." - and nothing a joined CMake list would leave behind.
description="$(field Description)"
synopsis="$(head -n 1 <<<"$description")"
[ -n "$synopsis" ] || fail "the description has no synopsis"
expected_body="$(sed -e 's/^$/./' -e 's/^/ /' "$source_dir/packaging/description")"
actual_body="$(tail -n +2 <<<"$description")"
[ "$actual_body" = "$expected_body" ] ||
  fail "the description's lines differ from packaging/description:"$'\n'"$description"
if grep -n ';' <<<"$description" >/dev/null; then fail "';' in the description"; fi
if awk 'length($0) > 80 { exit 1 }' <<<"$description"; then :; else
  fail "a description line is longer than 80 characters"
fi

# The installed files, unpacked.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg-deb --extract "$deb" "$work"
contents="$(dpkg-deb --contents "$deb" | awk '{ print $NF }')"
for path in ./usr/bin/vuvivuda ./usr/share/man/man1/vuvivuda.1.gz \
            ./usr/share/doc/vuvivuda/copyright ./usr/share/doc/vuvivuda/changelog.gz \
            ./usr/share/vuvivuda/VUVIVUDA.HLP; do
  grep -qxF "$path" <<<"$contents" || fail "$path is not in the package"
done
if grep -E '/man/.*\.[0-9]$' <<<"$contents"; then fail "an uncompressed manual page"; fi

program_type="$(file -b "$work/usr/bin/vuvivuda")"
case "$program_type" in
  *"not stripped"*|*"with debug_info"*) fail "the program is not stripped: $program_type" ;;
esac

# gzip -n: no file name (flag bit 3) and a zero time stamp (bytes 4 to 7) in the header.
gzip_without_stamp() {
  local header
  header="$(od -An -tu1 -N8 "$1" | tr -s ' ')"
  read -r id1 id2 _ flags t0 t1 t2 t3 <<<"$header"
  [ "$id1 $id2" = "31 139" ] && [ $((flags & 8)) = 0 ] && [ "$t0$t1$t2$t3" = 0000 ]
}
man_gz="$work/usr/share/man/man1/vuvivuda.1.gz"
changelog_gz="$work/usr/share/doc/vuvivuda/changelog.gz"
for gz in "$man_gz" "$changelog_gz"; do
  [ -f "$gz" ] || continue
  gzip_without_stamp "$gz" || fail "${gz#"$work"} is not gzipped without name and time stamp"
done
if [ -f "$man_gz" ]; then
  gzip -dc "$man_gz" | cmp -s - "$source_dir/man/vuvivuda.1" ||
    fail "the packaged manual page is not man/vuvivuda.1"
fi
if [ -f "$changelog_gz" ]; then
  top="$(gzip -dc "$changelog_gz" | head -n 1)"
  [[ "$top" == "vuvivuda ($version) "* ]] ||
    fail "the changelog's newest entry is not version $version: $top"
fi

copyright="$work/usr/share/doc/vuvivuda/copyright"
if [ -f "$copyright" ]; then
  head -n 1 "$copyright" |
    grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
  grep -q '^Files: \*$' "$copyright" || fail "the copyright file has no 'Files: *' paragraph"
fi

# lintian reads the overrides the package installs (usr/share/lintian/overrides/vuvivuda).
if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb"; then
  fail "lintian found errors or warnings"
fi

if [ "$failures" -gt 0 ]; then
  echo "$deb: $failures problem(s)" >&2
  exit 1
fi
echo "$deb: ok (version $version, $(wc -c <"$work/usr/bin/vuvivuda") bytes of program)"
