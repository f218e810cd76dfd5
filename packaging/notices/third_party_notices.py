#!/usr/bin/env python3
"""Writes the notices of the parts of others that are built into Quillimar's programs: each
part's version, copyright holders and licence as the part's own files state them, then the text
of each licence once. Both the Windows release and the Linux package carry what it writes.

  third_party_notices.py --title TITLE --out FILE [--common-licenses FOLDER]
      [--fetched NAME ROLE SOURCE LICENCE_FILE HOLDERS_FROM]...
      [--debian NAME ROLE USED_FILE PARAGRAPHS]...  [--gcc-runtime COMPILER]

--fetched: a source tree the set-up fetched (see fetched_source.py); --debian: files the build
takes from an installed Debian package, PARAGRAPHS comma-separated (see debian_package.py);
--gcc-runtime: the compiler whose runtime is linked in statically. With --common-licenses, a
licence whose text is in FOLDER is referred to there, as Debian's copyright files do."""

import argparse
import os
import re
import sys
import textwrap

sys.dont_write_bytecode = True  # the modules beside this one are read from the source tree

from debian_package import debian_part, gcc_runtime_part
from fetched_source import fetched_part
from notice import licence_identifiers

WIDTH = 80
# Texts of licences that sources name only by identifier.
LICENCE_TEXTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "licences")


def terms(text):
    """A licence's terms, for telling whether two copies are one licence."""
    end = text.find("END OF TERMS AND CONDITIONS")
    text = text if end < 0 else text[:end]
    return " ".join(text.replace("http://", "https://").split())


class Licences:
    """Each distinct licence text once, under a label; two texts that share an identifier but
    not their words are told apart by the part that gives each."""

    def __init__(self):
        self.texts = {}  # label -> text
        self.labels = {}  # terms -> label

    def label(self, identifier, text, part_name):
        known = self.labels.get(terms(text))
        if known:
            return known
        label = identifier
        if any(existing.lower() == identifier.lower() for existing in self.texts):
            label = f"{identifier} ({part_name})"
        self.labels[terms(text)] = label
        self.texts[label] = text
        return label


def text_of(part, identifier, files):
    if identifier in part.texts:
        return part.texts[identifier]
    path = os.path.join(LICENCE_TEXTS, identifier + ".txt")
    if not os.path.isfile(path):
        raise SystemExit(f"notices: {part.name}'s {files or 'files'} are under {identifier}, "
                         f"whose text is not in {LICENCE_TEXTS}")
    with open(path, encoding="utf-8") as file:
        return file.read()


def files_line(files):
    """The files a group covers; a long list by its first few."""
    patterns = files.split(", ")
    if len(patterns) > 6:
        files = ", ".join(patterns[:6]) + f" and {len(patterns) - 6} more"
    return textwrap.fill(f"Files: {files}", WIDTH - 2, subsequent_indent="  ", break_on_hyphens=False)


def indented(text, by="    "):
    return "\n".join(by + line if line else "" for line in text.splitlines())


def heading(text, underline):
    return f"{text}\n{underline * len(text)}\n"


def render(title, parts, common_licenses):
    licences = Licences()
    out = [heading(title, "="),
           "Quillimar's own code: Copyright the Quillimar developers.\n",
           "Its programs are built with the parts of others below. Each is named with its version,\n"
           "its copyright holders as its own files state them and its licence; the texts of the\n"
           "licences follow the parts, each once.\n"]
    for part in parts:
        out.append("\n" + heading(f"{part.name} {part.version}", "-"))
        out.append(f"Used for {part.role}.\n{part.origin}\n")
        for group in part.groups:
            expression = group.licence
            for identifier in licence_identifiers(group.licence):
                label = licences.label(identifier, text_of(part, identifier, group.files), part.name)
                if label != identifier:
                    expression = re.sub(rf"(?<![\w-]){re.escape(identifier)}(?![\w-])", label, expression)
            block = ([files_line(group.files)] if group.files else []) + group.holders + [f"Licence: {expression}"]
            out.append(indented("\n".join(block), "  ") + "\n")
        for notice in part.notices:
            out.append("  Its files carry this notice in full:\n" + indented(notice) + "\n")
    out.append("\n" + heading("The licences", "="))
    for label, text in licences.texts.items():
        out.append("\n" + heading(label, "-"))
        shared = os.path.join(common_licenses, label) if common_licenses else None
        if shared and os.path.isfile(shared):
            out.append(f"On Debian systems the full text of this licence is in {shared}.\n")
        else:
            out.append(text.strip("\n") + "\n")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--title", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--common-licenses")
    parser.add_argument("--fetched", nargs=5, action="append", default=[])
    parser.add_argument("--debian", nargs=4, action="append", default=[])
    parser.add_argument("--gcc-runtime")
    arguments = parser.parse_args()
    parts = [fetched_part(*fetched) for fetched in arguments.fetched]
    parts += [debian_part(name, role, used, wanted.split(",")) for name, role, used, wanted in arguments.debian]
    if arguments.gcc_runtime:
        parts.append(gcc_runtime_part(arguments.gcc_runtime))
    text = render(arguments.title, parts, arguments.common_licenses)
    made = arguments.out + ".new"
    with open(made, "w", encoding="utf-8", newline="\n") as file:
        file.write(text)
    os.replace(made, arguments.out)


if __name__ == "__main__":
    sys.exit(main())
