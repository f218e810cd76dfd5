"""A third-party part as the notices show it, and what names a licence."""

import re
from dataclasses import dataclass, field


@dataclass
class Group:
    """Files of a part under one licence: FILES says which (None: the part as a whole)."""
    files: str | None
    holders: list[str]
    licence: str


@dataclass
class Part:
    name: str
    version: str
    role: str
    origin: str
    groups: list[Group] = field(default_factory=list)
    notices: list[str] = field(default_factory=list)  # permission notices its files carry whole
    texts: dict[str, str] = field(default_factory=dict)  # licence identifier -> text, as the part gives it


# Licence files are known by their heading.
HEADINGS = [(re.compile(r"^\s*Apache License\s+Version 2\.0, January 2004"), "Apache-2.0")]


def licence_of_text(text, path):
    for heading, identifier in HEADINGS:
        if heading.search(text):
            return identifier
    raise SystemExit(f"notices: {path} is a licence the notices do not know")


def year_span(years):
    """2016, 2017, 2018, 2020 -> "2016-2018, 2020"."""
    spans, ordered = [], sorted(years)
    for year in ordered:
        if spans and year == spans[-1][1] + 1:
            spans[-1][1] = year
        else:
            spans.append([year, year])
    return ", ".join(str(a) if a == b else f"{a}-{b}" for a, b in spans)


def licence_identifiers(expression):
    """The licences an expression names: "public-domain or Expat" -> public-domain, Expat."""
    return [word for word in re.split(r"\s+(?:and|or|AND|OR)\s+|[(),]", expression) if word.strip()]
