#!/usr/bin/env bash
# scanvale-cli's bash completion: what a Tab offers after each command line.
#   completion_test.sh COMPLETION-FILE
set -uo pipefail
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
source "$1"

# Completes LINE (the cursor at its end) the way readline would, and prints the offers sorted.
offers() {  # line
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  # Readline splits at blanks and at the characters of COMP_WORDBREAKS, such as '='.
  local -a words
  read -r -a words <<<"${COMP_LINE//=/ = }"
  [[ $COMP_LINE == *" " || $COMP_LINE == *= ]] && words+=("")
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMPREPLY=()
  _scanvale_cli scanvale-cli "${words[-1]}" "${words[-2]:-}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ' -
}

failed=0
while IFS='|' read -r line expected; do
  got=$(offers "$line")
  if [[ $got != "$expected" ]]; then
    echo "FAIL: '$line' offered '$got', expected '$expected'"
    failed=1
  fi
done <<'CASES'
scanvale-cli |--help --version api config-upload default restart search set-network upgrade version
scanvale-cli se|search set-network
scanvale-cli --v|--version
scanvale-cli search |--adapter --delay --filter --format --help --protocol --relay --sort --version
scanvale-cli restart --y|--yes
scanvale-cli version --y|
scanvale-cli api --m|--mac --mode
scanvale-cli api --mode i|increment
scanvale-cli set-network --d|--delay --devices --dhcp --dns --dry-run
scanvale-cli upgrade --f|--file --filter --format
scanvale-cli search --f|--filter --format
scanvale-cli search --format |csv json table
scanvale-cli search --format=j|json
scanvale-cli search --sort n|name netmask
scanvale-cli search --protocol t|tcp
scanvale-cli search --delay long --d|--delay
scanvale-cli search --adapter al|all
scanvale-cli search --relay |
scanvale-cli search --filter N|NVR/VSS
CASES
[[ $failed -eq 0 ]] && echo "completion: all cases pass"
exit $failed
