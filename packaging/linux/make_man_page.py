#!/usr/bin/env python3
"""Writes the console program's manual page from its own help texts, so the page says what the
program does: its usage and commands from `PROGRAM --help`, each command's options and notes
from `PROGRAM COMMAND --help`.

Usage: make_man_page.py PROGRAM VERSION OUT (OUT is written gzip-compressed, as Debian keeps
its manual pages: best compression, no name or time in the header)."""
import gzip
import re
import subprocess
import sys


def help_of(program, *command):
    done = subprocess.run([program, *command, '--help'], capture_output=True, text=True, check=True)
    return done.stdout


def roff(text):
    """Text as roff shows it word for word: backslashes, hyphens and control characters at a
    line's start escaped."""
    out = []
    for line in text.replace('\\', '\\e').replace('-', '\\-').split('\n'):
        out.append('\\&' + line if line.startswith(('.', "'")) else line)
    return '\n'.join(out)


def page(program, version):
    overview = help_of(program)
    commands = re.findall(r'^  (\S+(?: \S+)?)\s{2,}(.+)$', overview.split('commands:', 1)[1], re.M)
    if not commands:
        sys.exit('make_man_page: no commands in the program\'s help')
    summary = overview.split('\n\n')[1].strip()
    lines = [
        '.TH QUILLIMAR 1 "" "Quillimar %s" "User Commands"' % version,
        '.SH NAME',
        'quillimar \\- ' + roff(summary[0].lower() + summary[1:].rstrip('.')),
        '.SH SYNOPSIS',
        '.B quillimar',
        '[\\fB\\-\\-language\\fR \\fITAG\\fR] \\fICOMMAND\\fR [\\fIARGS\\fR...]',
        '.SH DESCRIPTION',
        roff(summary),
        '.PP',
        'The desktop program, \\fBquillimar\\-desktop\\fR(1), shares its settings and its log.',
        '.SH COMMANDS',
    ]
    for name, _ in commands:
        lines += ['.SS ' + roff(name), '.nf', roff(help_of(program, *name.split()).rstrip('\n')), '.fi']
    lines += [
        '.SH FILES',
        '.TP',
        '.I ~/.local/share/Quillimar/settings.json',
        'The settings (\\fBquillimar settings\\fR prints where and what).',
        '.TP',
        '.I ~/.local/share/Quillimar/Quillimar log.txt',
        'The log, with the names of files, folders and networks hidden.',
        '.SH SEE ALSO',
        '.BR quillimar\\-desktop (1)',
    ]
    return '\n'.join(lines) + '\n'


def main():
    program, version, out = sys.argv[1:4]
    with open(out, 'wb') as raw:
        with gzip.GzipFile(filename='', mode='wb', compresslevel=9, fileobj=raw, mtime=0) as packed:
            packed.write(page(program, version).encode())


if __name__ == '__main__':
    main()
