# bash completion for kassabuch: the program options, the commands and
# each command's options and words.

_kassabuch() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  # "--format=c" comes as "--format", "=", "c".
  if [[ $prev == "=" && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == "=" ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    cur=""
  fi

  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --config) ((i++)) ;;
      -* | =) ;;
      *) command=${COMP_WORDS[i]}; break ;;
    esac
  done

  local words
  case $prev in
    --config | --output)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --month)
      COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8 9 10 11 12" -- "$cur"))
      return
      ;;
    --format)
      case $command in
        export) words="csv ledger xlsx datev" ;;
        vat) words="table csv" ;;
        year) words="table csv ledger xlsx datev" ;;
      esac
      COMPREPLY=($(compgen -W "$words" -- "$cur"))
      return
      ;;
    --year | --first-page | --opening)
      return
      ;;
  esac

  case $command in
    "")
      words="--config --set-password --help --version"
      words+=" render export vat print check year audit-export"
      ;;
    render)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    audit-export)
      if [[ $cur == -* ]]; then
        words="--year --config --help"
      else
        COMPREPLY=($(compgen -d -- "$cur"))
        return
      fi
      ;;
    export) words="--month --year --format --bom --output --config --help" ;;
    vat) words="--month --format --config --help" ;;
    print) words="journal distribution --month --first-page --config --help" ;;
    check) words="--month --opening --config --help" ;;
    year) words="--year --format --opening --config --help" ;;
    *) return ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -F _kassabuch kassabuch
