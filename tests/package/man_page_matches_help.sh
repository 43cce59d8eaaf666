#!/usr/bin/env bash
# The manual page and the program's --help texts name the same options, subcommands and
# environment variables: every one the program's --help or a subcommand's --help shows is in the
# manual page, and every option the manual page names is one the program shows.
#
#   man_page_matches_help.sh PROGRAM MANUAL_PAGE
set -euo pipefail

program="${1:?usage: man_page_matches_help.sh PROGRAM MANUAL_PAGE}"
manual="${2:?usage: man_page_matches_help.sh PROGRAM MANUAL_PAGE}"

subcommands=(list show check export import add rename passwd delete undelete set purge history undo backup)
help_text="$("$program" --help)"
for sub in "${subcommands[@]}"; do
  grep -qF "$sub" <<<"$help_text" || { echo "--help does not name the subcommand $sub" >&2; exit 1; }
  help_text+=$'\n'"$("$program" "$sub" --help)"
done

# The manual page's words as a reader sees them: "\-" is a minus, font changes are dropped.
man_text="$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(.[a-z]//g' "$manual")"

# Options: a word that begins with - or -- after a blank, bracket, bar or comma.
options_in() {
  grep -oE '(^|[][ ,|(])--?[a-z][a-z0-9-]*' | sed -E 's/^[][ ,|(]//' | sed -E 's/-+$//' | sort -u
}
# Environment variables: the names leading the lines of an "Environment:" block.
environment_in() {
  awk '/^Environment:/ { inside = 1; next }
       inside && /^  [A-Z]/ { sub(/^  /, ""); sub(/  .*/, ""); print; next }
       inside && !/^   / { inside = 0 }' | tr ',' '\n' | tr -d ' ' | grep . | sort -u
}

help_options="$(options_in <<<"$help_text")"
help_environment="$(environment_in <<<"$help_text")"
man_options="$(options_in <<<"$man_text")"
[ -n "$help_options" ] || { echo "no options found in --help" >&2; exit 1; }
grep -qx WREN <<<"$help_environment" || { echo "no environment found in --help" >&2; exit 1; }

missing=0
in_manual() { grep -qE -- "(^|[^A-Za-z0-9_-])$1([^A-Za-z0-9_-]|$)" <<<"$man_text"; }
for option in $help_options; do
  in_manual "$option" || { echo "the manual page lacks $option" >&2; missing=1; }
done
for name in $help_environment "${subcommands[@]}"; do
  in_manual "$name" || { echo "the manual page lacks $name" >&2; missing=1; }
done
# The environment section names each variable as a tagged paragraph of its own.
for name in $help_environment; do
  awk '/^\.SH ENVIRONMENT/ { inside = 1; next } /^\.SH/ { inside = 0 } inside' <<<"$man_text" |
    grep -qE "^\.BR? .*\b$name\b" ||
    { echo "the manual page's ENVIRONMENT section lacks $name" >&2; missing=1; }
done
for option in $man_options; do
  grep -qxF -- "$option" <<<"$help_options" ||
    { echo "the manual page names $option, which --help does not show" >&2; missing=1; }
done
[ "$missing" = 0 ] || exit 1
echo "manual page: $(wc -w <<<"$help_options") options and $(wc -w <<<"$help_environment") environment variables, as --help shows them"
