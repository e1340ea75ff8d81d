# bash completion for kvtctl: commands, options, actions, settings and their values, the serial
# numbers of the attached products, and file names where a command takes a file.

# The serial numbers 'kvtctl list' shows (its second column, below the header).
_kvtctl_serials() {
    "${1:-kvtctl}" list 2>/dev/null | awk 'NR > 2 { print $2 }'
}

_kvtctl() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    local commands="list info name codec chip edid config restore version help"
    local global_options="--json --verbose --help --version"
    local codec_settings="headphone= line= mic-gain= headphone-mute= line-mute= mic-mute= mixer-0= mixer-1= mixer-2= mixer-3= mixer-4="
    local chip_settings="hdmi-gain= uac-gain= i2s-mixer= uac-out2-mixer= edid-mode= color-range="
    local edid_actions="list show import export default rx-get rx-set decode"

    # The command word and the words after it, options and their values left out.
    local command="" i word
    local -a after=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --slot|--name) ((i++)); continue ;;
            -*) continue ;;
        esac
        if [[ -z $command ]]; then command=$word; else after+=("$word"); fi
    done

    # bash splits "key=value" at '=': rejoin a setting's key and the value typed so far.
    local key="" prefix=""
    if [[ $cur == *=* ]]; then
        # Not split (COMP_WORDBREAKS without '='): the reply replaces the whole word.
        key=${cur%%=*}
        prefix=$key=
        cur=${cur#*=}
    elif [[ $prev == "=" && COMP_CWORD -ge 2 ]]; then
        key=${COMP_WORDS[COMP_CWORD-2]}
    elif [[ $cur == "=" ]]; then
        key=$prev
        cur=""
    fi

    case $prev in
        --slot) COMPREPLY=($(compgen -W "0 1 2 3 4 5" -- "$cur")); return ;;
        --name) COMPREPLY=(); return ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$global_options" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    if [[ $cur == -* ]]; then
        local options="--json --verbose --help"
        case $command in
            edid) options+=" --slot --name --force --yes" ;;
            restore) options+=" --yes" ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    if [[ -n $key ]]; then
        local values=""
        case $key in
            *-mute|mixer-*) values="on off" ;;
            mic-gain) values="Bypass +20dB +24dB +30dB +35dB +40dB +44dB +50dB" ;;
            edid-mode) values="Auto Bypass Pre-saved" ;;
            color-range) values="AUTO LIMIT FULL EXPAND SHRINK" ;;
            i2s-mixer|uac-out2-mixer) values="none ADC I2S-IN SPDIF UAC" ;;
        esac
        COMPREPLY=($(compgen -P "$prefix" -W "$values" -- "$cur"))
        return
    fi

    # The first word after a device command may be SERIAL; it may also be left out.
    local first=${after[0]-}
    local action=""
    local -a rest=("${after[@]}")
    case $command in
        codec|chip|config|edid)
            local actions
            case $command in
                codec) actions="set reset" ;;
                chip) actions="set" ;;
                config) actions="get set" ;;
                edid) actions=$edid_actions ;;
            esac
            if [[ -n $first && " $actions " != *" $first "* ]]; then
                rest=("${after[@]:1}")
            fi
            action=${rest[0]-}
            if [[ -z $action ]]; then
                local serials=""
                [[ ${#after[@]} -eq 0 ]] && serials=$(_kvtctl_serials "${COMP_WORDS[0]}")
                COMPREPLY=($(compgen -W "$actions $serials" -- "$cur"))
                return
            fi
            ;;
        info|name|restore)
            [[ ${#after[@]} -eq 0 ]] && COMPREPLY=($(compgen -W "$(_kvtctl_serials "${COMP_WORDS[0]}")" -- "$cur"))
            return
            ;;
        help)
            [[ ${#after[@]} -eq 0 ]] && COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            return
            ;;
        *) return ;;
    esac

    case $command:$action in
        codec:set) COMPREPLY=($(compgen -W "$codec_settings" -- "$cur")); compopt -o nospace 2>/dev/null ;;
        chip:set) COMPREPLY=($(compgen -W "$chip_settings" -- "$cur")); compopt -o nospace 2>/dev/null ;;
        edid:import|edid:rx-set|edid:rx-get|edid:decode) COMPREPLY=($(compgen -f -- "$cur")) ;;
        edid:show) [[ ${#rest[@]} -eq 1 ]] && COMPREPLY=($(compgen -W "0 1 2 3 4 5 rx" -- "$cur")) ;;
        edid:export)
            if [[ ${#rest[@]} -eq 1 ]]; then
                COMPREPLY=($(compgen -W "0 1 2 3 4 5" -- "$cur"))
            else
                COMPREPLY=($(compgen -f -- "$cur"))
            fi
            ;;
        edid:default) [[ ${#rest[@]} -eq 1 ]] && COMPREPLY=($(compgen -W "0 1 2 3 4 5" -- "$cur")) ;;
    esac
}

complete -F _kvtctl kvtctl
