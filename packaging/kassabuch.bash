# bash completion for kassabuch: the program options, the commands and
# each command's options and words.

# File or directory names (compgen -f or -d) as whole words, one a line,
# so that a name with a blank stays one; readline then quotes them and
# ends a directory with "/".
_kassabuch_files() {
  local kind=$1 cur=$2 name
  compopt -o filenames 2>/dev/null
  COMPREPLY=()
  while IFS= read -r name; do
    COMPREPLY+=("$name")
  done < <(compgen "$kind" -- "$cur")
}

_kassabuch() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  # "--format=c" comes as "--format", "=", "c".
  if [[ $prev == "=" && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == "=" ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    cur=""
  fi

  # The command, the words given to it before the one completed, and
  # whether a "--" made every word after it one.
  local command="" given=0 ended="" i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -n $ended ]]; then
      if [[ -z $command ]]; then command=$word; else ((given++)); fi
      continue
    fi
    case $word in
      --) ended=1 ;;
      --config | --month | --year | --format | --output | --first-page | \
        --opening)
        # Its value follows, after a "=" or as the next word.
        [[ ${COMP_WORDS[i + 1]} == "=" ]] && ((i++))
        ((i++))
        ;;
      -* | =) ;;
      *) if [[ -z $command ]]; then command=$word; else ((given++)); fi ;;
    esac
  done

  if [[ -z $ended ]]; then
    case $prev in
      --config | --output)
        _kassabuch_files -f "$cur"
        return
        ;;
      --month)
        COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8 9 10 11 12" -- "$cur"))
        return
        ;;
      --format)
        local formats=""
        case $command in
          export) formats="csv ledger xlsx datev" ;;
          vat) formats="table csv" ;;
          year) formats="table csv ledger xlsx datev" ;;
        esac
        COMPREPLY=($(compgen -W "$formats" -- "$cur"))
        return
        ;;
      --year | --first-page | --opening)
        return
        ;;
    esac
  fi

  # An option is offered only where options may still stand.
  local options="" words=""
  case $command in
    "")
      options="--config --set-password --help --version"
      words="render export vat print check year audit-export"
      ;;
    render)
      options="--help"
      ((given < 2)) && [[ $cur != -* || -n $ended ]] && {
        _kassabuch_files -f "$cur"
        return
      }
      ;;
    audit-export)
      options="--year --config --help"
      ((given < 1)) && [[ $cur != -* || -n $ended ]] && {
        _kassabuch_files -d "$cur"
        return
      }
      ;;
    export) options="--month --year --format --bom --output --config --help" ;;
    vat) options="--month --format --config --help" ;;
    print)
      options="--month --first-page --config --help"
      ((given < 1)) && words="journal distribution"
      ;;
    check) options="--month --opening --config --help" ;;
    year) options="--year --format --opening --config --help" ;;
    *) return ;;
  esac
  [[ -n $ended ]] && options=""
  COMPREPLY=($(compgen -W "$options $words" -- "$cur"))
}
complete -F _kassabuch kassabuch
