#!/usr/bin/env bash
# Loads gravoc's bash completion as bash-completion does and asks it for the candidates of partly
# typed command lines: a table of fixed cases, then every command and option that gravoc's own
# help texts name, so that the completion can be seen to follow them.
# Usage: check-completion.sh COMPLETION_FILE GRAVOC
set -uo pipefail

completion=$1
gravoc=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -f /usr/share/bash-completion/bash_completion ] \
  || { echo "FAIL: bash-completion is missing (scripts/install-deps.sh)"; exit 1; }
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion" || { echo "FAIL: $completion does not load"; exit 1; }
# Outside a completion the shell's compopt cannot be called; this one notes what was asked.
compopt() { local IFS=" "; asked+=" $*"; }

# The candidates for a command line typed up to the cursor, one a line, sorted, and "(quoted)"
# when the completion has the shell quote them as it quotes file names. The words are
# split as the shell splits them (at spaces outside quotes, the quotes kept); the lines of the
# table hold no "=" or ":", which the shell would also split at.
candidates() {
  local line=$1 word="" quote="" c i
  local -a split=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $quote ]]; then
      [[ $c == "$quote" ]] && quote=""
      word+=$c
    elif [[ $c == "'" || $c == '"' ]]; then
      quote=$c
      word+=$c
    elif [[ $c == '\' ]]; then
      word+=$c${line:i+1:1}
      ((i++))
    elif [[ $c == ' ' ]]; then
      [[ $word ]] && split+=("$word")
      word=""
    else
      word+=$c
    fi
  done
  split+=("$word")
  COMP_WORDS=("${split[@]}")
  COMP_CWORD=$((${#split[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  asked=""
  _gravoc gravoc "${split[COMP_CWORD]}" "${split[COMP_CWORD - 1]}" 2>&1
  {
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}"
    [[ $asked == *"-o filenames"* ]] && echo "(quoted)"
  } | LC_ALL=C sort -u
}

# line typed | exactly, includes or excludes | candidates, separated by ";"
while IFS='|' read -r line how expected; do
  [[ -z $line || $line == '#'* ]] && continue
  got="$(candidates "$line")"
  IFS=';' read -ra want <<<"$expected"
  case $how in
  exactly)
    wanted="$( ((${#want[@]})) && printf '%s\n' "${want[@]}" | LC_ALL=C sort -u)"
    [[ $got == "$wanted" ]] || fail "[$line] gives [${got//$'\n'/;}], not [$expected]"
    ;;
  includes | excludes)
    for w in "${want[@]}"; do
      if grep -qxF -- "$w" <<<"$got"; then
        [[ $how == excludes ]] && fail "[$line] offers [$w]"
      else
        [[ $how == includes ]] && fail "[$line] does not offer [$w]: [${got//$'\n'/;}]"
      fi
    done
    ;;
  esac
done <<'TABLE'
# The commands, and options before them (whose values are skipped).
gravoc se|exactly|set;setlist
gravoc setlist |exactly|play;show
gravoc n|exactly|note-cut
gravoc --simulate mi|exactly|midi
gravoc --serial GVC3SIM01 i|exactly|info
gravoc --port /dev/nul|includes|/dev/null
gravoc --|includes|--port;--serial;--simulate;--json;--help
gravoc --|excludes|--short;--control1
gravoc --|includes|--effect;--quiet;--version
gravoc help |includes|set;note-cut;midi
# set: the names of the parameters a message may set, as the settings window shows them; the
# pedal's own settings (the switches, Low Pass, Range) are set on the pedal and not offered.
gravoc set |includes|Dry;Sub Mix;-1 OCT;Input Level;Wave II Pitch
gravoc set |excludes|Range;--json;Wave;Low Pass;Balance
gravoc set --al|exactly|--all-parameters;--allow-stand-in
gravoc set "Wave II P|exactly|Wave II Pitch;(quoted)
gravoc set Wave\ II\ |exactly|Wave II Level;Wave II Pitch;(quoted)
gravoc set 'Sub|exactly|Sub Mix;(quoted)
gravoc set Dry |exactly|
gravoc set Dry 512 Bal|exactly|
gravoc set -|includes|-1 OCT;-2 OCT;--effect;--json
gravoc set -- -|exactly|-1 OCT;-2 OCT;(quoted)
# Values are offered without regard to case, as gravoc takes them; commands are not.
gravoc set Dry 5 w|exactly|Wave Clip;Wave II Level;Wave II Pitch;(quoted)
gravoc set dry 5 WAVE|exactly|Wave Clip;Wave II Level;Wave II Pitch;(quoted)
gravoc set "wave ii p|exactly|Wave II Pitch;(quoted)
gravoc note-cut c|exactly|C3;C#3
gravoc midi OM|exactly|omni
gravoc footswitch --short B|exactly|bypass
gravoc assign --remote n|exactly|Not Assigned;(quoted)
gravoc upload gravoc|exactly|Gravoc MK3 0004;(quoted)
gravoc firmware upgrade --image firm|exactly|Firmware_2
gravoc SE|exactly|
gravoc preset S|exactly|
gravoc preset l|exactly|list;load
gravoc preset list -|includes|--json
# The fixed values of the other commands.
gravoc midi |exactly|omni;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16
gravoc note-cut |exactly|A2;A#2;B2;C3;C#3;D3;D#3;E3
gravoc note-cut A2 D|exactly|D3;D#3
# A note already given is not offered again, in whatever case it was typed.
gravoc note-cut a2 A|exactly|A#2
gravoc note-cut C3 |exactly|A2;A#2;B2;C#3;D3;D#3;E3
# The effects and firmware images the program carries.
gravoc upload |exactly|Gravoc MK3 0004;(quoted)
gravoc firmware upgrade --image Firm|exactly|Firmware_2
gravoc footswitch --short |exactly|bypass;preset
gravoc footswitch --short bypass --long p|exactly|preset
gravoc footswitch --|includes|--short;--long;--port
gravoc footswitch --|excludes|--control1
gravoc assign --control1 "Wave|exactly|Wave Clip;Wave II Level;Wave II Pitch;(quoted)
gravoc assign --control2 N|exactly|Not Assigned;(quoted)
gravoc assign --remote |exactly|Not Assigned;bypass;preset;(quoted)
gravoc info --|excludes|--short;--control1
TABLE

# Whatever the help texts name: every command after "gravoc", the program's options after
# "gravoc --", and every option a command's help names after "gravoc COMMAND --". (The help
# command's help is the program's.)
help="$("$gravoc" --help)"
commands="$(awk '/^Commands:/ {on = 1; next} /^$/ {on = 0} on && /^  [a-z]/ && !seen[$1]++ {print $1}' <<<"$help")"
[ -n "$commands" ] || fail "gravoc --help lists no commands"
offered="$(candidates 'gravoc ')"
for command in $commands; do
  grep -qxF -- "$command" <<<"$offered" || fail "[gravoc ] does not offer the command $command"
done
offers_options() { # LINE HELP_TEXT
  local offered option
  offered="$(candidates "$1")"
  for option in $(grep -oE -- '--[a-z0-9][a-z0-9-]*' <<<"$2" | sort -u); do
    grep -qxF -- "$option" <<<"$offered" || fail "[$1] does not offer $option"
  done
}
offers_options "gravoc --" "$(awk '/^Options:/ {on = 1; next} /^$/ {on = 0} on' <<<"$help")"
for command in $commands; do
  [[ $command == help ]] || offers_options "gravoc $command --" "$("$gravoc" "$command" --help)"
done

[ "$failures" -eq 0 ] && echo "completion test: all checks passed" || echo "completion test: $failures failed"
exit $((failures > 0))
