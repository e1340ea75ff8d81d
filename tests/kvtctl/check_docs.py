#!/usr/bin/env python3
"""kvtctl's manual page and bash completion, as installed: the page renders with man -l and
describes every command and setting the tool's help lists; the completion offers the commands,
options, a command's settings and their values, and (among emulated products) the serial numbers."""
import argparse
import os
import re
import subprocess
import sys

from checks import check, verdict


def help_text(kvtctl, *words):
    return subprocess.run([kvtctl] + list(words) + ["--help"], stdout=subprocess.PIPE, text=True, check=True).stdout


def help_commands(kvtctl):
    section = help_text(kvtctl).split("commands:\n", 1)[1].split("\n\n", 1)[0]
    return [line.split()[0] for line in section.splitlines()]


def help_settings(kvtctl, command):
    """The SETTING= keys a command's help lists; mixer-N stands for its inputs 0 to 4."""
    section = help_text(kvtctl, command).split("settings:\n", 1)[1].split("\n\n", 1)[0]
    keys = []
    for line in section.splitlines():
        if line.startswith("  ") and not line.startswith("   "):
            keys += re.findall(r"(?:^  |, )([a-z][a-zA-Z0-9-]*)=", line)
    return sorted(k for key in keys for k in (["mixer-%d" % i for i in range(5)] if key == "mixer-N" else [key]))


def help_facts(kvtctl):
    """The limits and names the help builds from the library: its number ranges, the volume scale,
    the EDID sizes and the microphone gain labels, each as one line of text."""
    texts = [help_text(kvtctl)] + [help_text(kvtctl, command) for command in help_commands(kvtctl)]
    whole = " ".join(" ".join(texts).split())
    facts = sorted(set(re.findall(r"-?\d+ to -?\d+", whole)))
    facts += re.findall(r"[+-]\d+\.\d down to -?\d+\.\d dB in \d+\.\d dB steps", whole)
    facts += re.findall(r"\d+(?:, \d+)* or \d+ bytes", whole)
    return facts, mic_gain_labels(kvtctl)


def mic_gain_labels(kvtctl):
    text = " ".join(help_text(kvtctl, "codec").split())
    return text.split("microphone gain: ", 1)[1].split(" (or", 1)[0].split(", ")


def man_checks(prefix, kvtctl):
    page = os.path.join(prefix, "share", "man", "man1", "kvtctl.1")
    if not check(os.path.isfile(page), "the manual page is not installed at %s (is scdoc installed?)" % page):
        return
    result = subprocess.run(["man", "-l", page], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            env=dict(os.environ, MANWIDTH="200", MANPAGER="cat", PAGER="cat"))
    text = re.sub(".\b", "", result.stdout)  # overstrikes for bold and underline
    check(result.returncode == 0 and result.stderr == "", "man -l %s: %d %r" % (page, result.returncode,
                                                                               result.stderr))
    for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "EXIT STATUS", "EXAMPLES"):
        check("\n%s\n" % heading in text, "the manual page has no %s section" % heading)
    check("kvtctl - configure the maker's USB video products" in text, "the manual page's NAME line")
    for command in help_commands(kvtctl):
        check(re.search(r"\n {7}%s( |\n)" % command, text) is not None, "the manual page describes no %r" % command)
    for command in ("codec", "chip"):
        for key in help_settings(kvtctl, command):
            shown = "mixer-N" if key.startswith("mixer-") else key
            check(shown + "=" in text, "the manual page names no %s setting %r" % (command, key))
    # The page states the help's limits and names again: they must be the same.
    flowing = " ".join(text.split())
    facts, labels = help_facts(kvtctl)
    for fact in facts + [", ".join(labels)]:
        check(fact in flowing, "the manual page does not say %r as the help does" % fact)


def complete(completion, kvtctl, words):
    """What the completion offers for the command line words (the last one being completed)."""
    script = 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kvtctl; ' \
             'printf "%s\\n" "${COMPREPLY[@]}"'
    result = subprocess.run(["bash", "-c", script, "bash", completion, kvtctl] + words, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    check(result.returncode == 0 and result.stderr == "", "completion of %r: %r" % (words, result.stderr))
    return sorted(line for line in result.stdout.splitlines() if line)


def completion_checks(prefix, kvtctl, emulated):
    completion = os.path.join(prefix, "share", "bash-completion", "completions", "kvtctl")
    if not check(os.path.isfile(completion), "the bash completion is not installed at %s" % completion):
        return
    # bash-completion's own loader finds it where it was installed (scripts/setup installs the package).
    loader = "/usr/share/bash-completion/bash_completion"
    if check(os.path.isfile(loader), "bash-completion is not installed (%s)" % loader):
        result = subprocess.run(["bash", "-c", 'source "$1"; __load_completion kvtctl; complete -p kvtctl', "bash",
                                 loader], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                env=dict(os.environ, XDG_DATA_DIRS=os.path.join(prefix, "share")))
        check(result.stdout == "complete -F _kvtctl kvtctl\n",
              "bash-completion does not load the installed completion: %r %r" % (result.stdout, result.stderr))
    installed = os.path.join(prefix, "bin", "kvtctl")
    commands = help_commands(kvtctl)
    codec = help_settings(kvtctl, "codec")
    chip = help_settings(kvtctl, "chip")
    serials = ["KX3510-000002", "TP7704-000001"] if emulated else []
    for words, offered in [
        ([""], sorted(commands + ["help"])),
        (["--json", "c"], ["chip", "codec", "config"]),
        (["--v"], ["--verbose", "--version"]),
        (["codec", "set", ""], [k + "=" for k in codec]),
        (["codec", "TP7704-000001", "set", "line-mute=on", "head"], ["headphone-mute=", "headphone="]),
        (["chip", "set", ""], [k + "=" for k in chip]),
        (["chip", "set", "edid-mode", "=", ""], ["Auto", "Bypass", "Pre-saved"]),
        (["codec", "set", "mic-mute=o"], ["mic-mute=off", "mic-mute=on"]),
        (["edid", ""], sorted(["decode", "default", "export", "import", "list", "rx-get", "rx-set", "show"] + serials)),
        (["edid", "show", ""], ["0", "1", "2", "3", "4", "5", "rx"]),
        (["edid", "import", "x.bin", "--f"], ["--force"]),
        (["edid", "import", "x.bin", "--slot", ""], ["0", "1", "2", "3", "4", "5"]),
        (["restore", "--"], ["--help", "--json", "--verbose", "--yes"]),
        (["help", "e"], ["edid"]),
        (["info", ""], serials),
        (["codec", ""], sorted(["reset", "set"] + serials)),
        (["codec", "set", "mic-gain="], ["mic-gain=" + label for label in mic_gain_labels(kvtctl)]),
    ]:
        got = complete(completion, installed, words)
        check(got == sorted(offered), "completion of kvtctl %s: %r, wanted %r" % (" ".join(words), got, offered))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--kvtctl", required=True)
    parser.add_argument("--emulated", action="store_true", help="run among kvt-emulate's products")
    args = parser.parse_args()
    subprocess.run([args.cmake, "--install", args.build, "--prefix", args.prefix], stdout=subprocess.DEVNULL,
                   check=True)
    man_checks(args.prefix, args.kvtctl)
    completion_checks(args.prefix, args.kvtctl, args.emulated)
    return verdict("manual page and completion checks")


if __name__ == "__main__":
    sys.exit(main())
