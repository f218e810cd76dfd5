"""What a source tree fetched by the set-up says of itself: the version fetched, its licence,
its copyright holders, the files under other licences and the notices its files carry whole."""

import os
import re

from notice import Group, Part, licence_of_text, year_span

COPYRIGHT = re.compile(
    r"Copyright\s+(?:\([cC]\)\s*)?(?P<years>\d{4}(?:\s*[-,]\s*\d{4})*)\s*,?\s+(?P<holder>.+)")
SPDX = re.compile(r"SPDX-License-Identifier:\s*([^\s*]+(?:\s+(?:AND|OR|WITH)\s+[^\s*]+)*)")
PERMISSION = "Permission is hereby granted"
# What ends a holder's name on its line: a comment's end, a reservation of rights.
HOLDER_TAIL = re.compile(r"(\s*\*/.*|\s*All [Rr]ights [Rr]eserved\.?.*)$")


def upstream_version(debian_version):
    """The upstream part of a Debian version: no epoch, no Debian revision, no repack mark."""
    version = re.sub(r"^\d+:", "", debian_version)
    version = re.sub(r"-[^-]+$", "", version)
    return re.sub(r"[+~](?:ds|dfsg)\d*$", "", version)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return file.read()


def uncommented(line):
    return re.sub(r"^\s*(?:/\*+|\*+|//+|#+)?\s?", "", line).rstrip()


def holder_lines(text):
    """(holder, years) for each copyright line of a text."""
    for line in text.splitlines():
        match = COPYRIGHT.search(line)
        if match:
            holder = HOLDER_TAIL.sub("", match["holder"].strip()).strip()
            if holder:
                yield holder, years_of(match["years"])


def years_of(text):
    years = set()
    for span in re.split(r"\s*,\s*", text):
        first, _, last = span.partition("-")
        years.update(range(int(first), int(last or first) + 1))
    return years


def stated_section(path):
    """The holders a file states under its "Copyright" heading (a README's last words)."""
    lines = read(path).splitlines()
    for index, line in enumerate(lines):
        if line.strip() == "Copyright" and index + 1 < len(lines) and re.fullmatch(r"[=-]{3,}", lines[index + 1]):
            section = []
            for rest in lines[index + 2:]:
                if rest.startswith("<!--") or re.fullmatch(r"[=-]{3,}", rest):
                    break
                section.append(rest)
            holders = list(holder_lines("\n".join(section)))
            if holders:
                return holders
    raise SystemExit(f"notices: {path} has no Copyright section naming its holders")


def whole_notices(text):
    """Permission notices a file carries in full, from their copyright line to the comment's end."""
    lines = text.splitlines()
    for index, line in enumerate(lines):
        if PERMISSION not in line:
            continue
        start = next((i for i in range(index, max(index - 10, -1), -1) if "Copyright" in lines[i]), index)
        end = index
        if line.lstrip().startswith("//"):
            while end + 1 < len(lines) and lines[end + 1].lstrip().startswith("//"):
                end += 1
        else:
            while end + 1 < len(lines) and "*/" not in lines[end]:
                end += 1
        block = [uncommented(l.replace("*/", "")) for l in lines[start:end + 1]]
        yield "\n".join(block).strip()


def fetched_part(name, role, source, licence_file, holders_from):
    """A part built from SOURCE; its holders from the Copyright section of the file HOLDERS_FROM,
    or from the copyright lines of every file under the folder HOLDERS_FROM."""
    debian_version = read(os.path.join(source, ".debian-version")).strip()
    licence_path = os.path.join(source, licence_file)
    licence_text = read(licence_path)
    licence = licence_of_text(licence_text, licence_path)
    part = Part(name, upstream_version(debian_version), role,
                f"Built from Debian's source package of version {debian_version}.")
    part.texts[licence] = licence_text
    scanned = os.path.join(source, holders_from)
    if not os.path.isdir(scanned):
        stated = [f"Copyright {year_span(years)} {holder}" for holder, years in stated_section(scanned)]
        part.groups.append(Group(None, stated, licence))
        return part

    texts = []  # (folder, text) of every file under the folder
    for folder, subfolders, files in os.walk(scanned):
        subfolders.sort()
        for file_name in sorted(files):
            path = os.path.join(folder, file_name)
            # Links lead out of the folder (ZXing-cpp's point at the writers' library, not fetched).
            if not os.path.islink(path):
                texts.append((folder, read(path)))
    for _, text in texts:
        for notice in whole_notices(text):
            if notice not in part.notices:
                part.notices.append(notice)
    # A holder whose notice goes in full is under that notice, wherever else a line names them.
    under_notices = {holder for notice in part.notices for holder, _ in holder_lines(notice)}

    holders = {}  # (licence, folder or None) -> {holder: years}
    for folder, text in texts:
        spdx = SPDX.search(text)
        own = spdx[1] if spdx and spdx[1] != licence else None
        scope = (own, os.path.relpath(folder, source) + "/") if own else (licence, None)
        for holder, years in holder_lines(text):
            if holder in under_notices:
                continue
            named = holders.setdefault(scope, {})
            # One holder, however its files spell its case or end its name.
            key = next((k for k in named if k.lower().rstrip(".") == holder.lower().rstrip(".")), holder)
            named.setdefault(key, set()).update(years)
    for (group_licence, folder), named in sorted(holders.items(), key=lambda item: item[0][1] or ""):
        ordered = sorted(named.items(), key=lambda item: item[0].lower())
        lines = [f"Copyright {year_span(years)} {holder}" for holder, years in ordered]
        part.groups.append(Group(folder, lines, group_licence))
    return part
