# bash completion for zaldora-vorlagen. The options and the encoding names are taken from the
# program's own --help, so that they cannot drift apart from it.

_zaldora_vorlagen()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local help
    help=$(LC_ALL=C.UTF-8 "${COMP_WORDS[0]}" --help 2>/dev/null) || help=""

    case $prev in
        -o | --ausgabe)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        --encoding)
            # "Encoding der Quelldatei: A, B, C. Vorgabe: ..." over one or more lines.
            local names
            names=$(printf '%s\n' "$help" | tr '\n' ' ' | tr -s ' ' |
                sed -n 's/.*Encoding der Quelldatei: \([^.]*\)\. .*/\1/p' | tr -d ',')
            mapfile -t COMPREPLY < <(compgen -W "$names" -- "$cur")
            return
            ;;
        --profil)
            # The profiles' names as --profile lists them, and auto.
            local names
            names=$("${COMP_WORDS[0]}" --profile 2>/dev/null | cut -f1)
            local IFS=$'\n'
            mapfile -t COMPREPLY < <(compgen -W "auto"$'\n'"$names" -- "$cur")
            return
            ;;
        --einstellungen)
            # Alone it takes no value: the next word is the source file.
            ;;
        -*)
            # Any other option with a value (a name, a text, a column number): nothing to offer.
            local valued
            valued=$(printf '%s\n' "$help" |
                sed -n 's/^  \(-[a-z], \)\{0,1\}\(--[a-z0-9-]*\) <.*/\2/p')
            if [[ $'\n'$valued$'\n' == *$'\n'$prev$'\n'* ]]; then
                COMPREPLY=()
                return
            fi
            ;;
    esac

    if [[ $cur == --einstellungen=* ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "${cur#--einstellungen=}")
        COMPREPLY=("${COMPREPLY[@]/#/--einstellungen=}")
        return
    fi
    if [[ $cur == -* ]]; then
        local options
        options=$(printf '%s\n' "$help" | sed -n 's/^  \(-[a-z], \)\{0,1\}\(--[a-z0-9-]*\).*/\2/p')
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _zaldora_vorlagen zaldora-vorlagen
