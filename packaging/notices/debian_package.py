"""What an installed Debian package says of the files the build takes from it: its version and,
from its machine-readable copyright file, the holders and licences of the files asked for."""

import os
import re
import subprocess

from fetched_source import upstream_version
from notice import Group, Part, licence_identifiers


def dpkg_query(*arguments):
    return subprocess.run(["dpkg-query", *arguments], check=True, capture_output=True, text=True).stdout


def package_of(path):
    """The installed package (with its architecture, where it has one) that holds PATH."""
    real = os.path.realpath(path)
    try:
        found = dpkg_query("-S", real)
    except subprocess.CalledProcessError:
        raise SystemExit(f"notices: no installed Debian package holds {real}")
    return found.splitlines()[0].split(": ")[0].split(", ")[0]


def version_of(package):
    return dpkg_query("-W", "-f=${Version}", package).strip()


def copyright_path(package):
    return f"/usr/share/doc/{package.split(':')[0]}/copyright"


def paragraphs(path):
    """The paragraphs of a machine-readable copyright file, as {field: value}; a field's later
    lines keep their lines, with " ." read as an empty line."""
    found, current, name = [], {}, None
    with open(path, encoding="utf-8") as file:
        for line in file.read().splitlines() + [""]:
            if not line.strip():
                if current:
                    found.append(current)
                current, name = {}, None
            elif line[0] in " \t" and name:
                more = line[1:].rstrip()
                current[name] += "\n" + ("" if more == "." else more)
            else:
                name, _, value = line.partition(":")
                current[name] = value.strip()
    if not found or "copyright-format" not in found[0].get("Format", ""):
        raise SystemExit(f"notices: {path} is not a machine-readable copyright file")
    return found


def chosen(patterns, wanted):
    """Whether a paragraph's Files patterns fall under WANTED: "*" picks the default paragraph,
    "folder/" the paragraphs of that folder, "!folder/" leaves one out."""
    left_out = [w[1:] for w in wanted if w.startswith("!")]
    for pattern in patterns:
        if any(pattern.startswith(folder) for folder in left_out):
            continue
        if any(pattern == w if w == "*" else pattern.startswith(w) for w in wanted if not w.startswith("!")):
            return True
    return False


def holder_line(copyright):
    return "In the public domain" if copyright == "public-domain" else f"Copyright {copyright}"


def debian_part(name, role, used_file, wanted):
    """A part the build takes from the installed package that holds USED_FILE; WANTED says which
    of the copyright file's paragraphs cover what the build uses."""
    package = package_of(used_file)
    version = version_of(package)
    path = copyright_path(package)
    all_paragraphs = paragraphs(path)
    stand_alone = {p["License"].split("\n")[0].strip().lower(): p["License"].partition("\n")[2]
                   for p in all_paragraphs if "License" in p and "Files" not in p}
    part = Part(name, upstream_version(version), role,
                f"From Debian's package {package.split(':')[0]}, version {version}.")
    for paragraph in all_paragraphs:
        patterns = paragraph.get("Files", "").split()
        if not patterns or not chosen(patterns, wanted):
            continue
        expression, _, inline = paragraph["License"].partition("\n")
        files = None if patterns == ["*"] else ", ".join(patterns)
        holders = [holder_line(line.strip()) for line in paragraph["Copyright"].splitlines() if line.strip()]
        part.groups.append(Group(files, holders, expression.strip()))
        for identifier in licence_identifiers(expression):
            text = inline.strip("\n") if inline.strip() else stand_alone.get(identifier.lower())
            if text is None:
                raise SystemExit(f"notices: {path} names the licence {identifier} but has no text of it")
            part.texts.setdefault(identifier, text)
    if not part.groups:
        raise SystemExit(f"notices: {path} has no paragraph for {', '.join(wanted)}")
    return part


def gcc_runtime_part(compiler):
    """GCC's C++ and support libraries, linked into the programs statically."""
    def file_of(name):
        return subprocess.run([compiler, f"-print-file-name={name}"], check=True,
                              capture_output=True, text=True).stdout.strip()
    package = package_of(file_of("libstdc++.a"))
    version = version_of(package)
    with open(file_of("include/c++/vector"), encoding="utf-8") as header:
        holder = next(re.sub(r"^\W*", "", line).strip() for line in header if "Copyright" in line)
    with open(copyright_path(package), encoding="utf-8") as file:
        text = file.read()
    start = text.find("GCC RUNTIME LIBRARY EXCEPTION")
    last = text.find("2. No Weakening of GCC Copyleft", start)
    if start < 0 or last < 0:
        raise SystemExit(f"notices: {copyright_path(package)} does not hold the GCC Runtime Library Exception")
    end = text.find("\n\n", text.find("\n\n", last) + 2)
    licence = "GPL-3.0-or-later WITH GCC-exception-3.1"
    part = Part("GCC's runtime (libstdc++, libgcc)", upstream_version(version),
                "the C++ standard library and the compiler's support code",
                f"From Debian's package {package.split(':')[0]}, version {version}.")
    part.groups.append(Group(None, [holder], licence))
    part.texts[licence] = ("The GNU General Public License, version 3 or later, with this exception, which\n"
                           "lets programs that GCC compiled carry these parts under terms of their own:\n\n"
                           + text[start:end].strip("\n"))
    return part
