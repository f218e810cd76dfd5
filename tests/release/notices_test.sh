#!/usr/bin/env bash
# The notices writer on source trees made here: versions as fetched, holders merged across files,
# files under another licence, a notice carried whole, one text per licence, Debian's shared
# licence texts referred to; and the writer refuses a licence it cannot give the text of. Then a
# part taken from an installed Debian package (JSON for Modern C++, which the build uses).
#   notices_test.sh SOURCE
set -u
writer=$(realpath "$1")/packaging/notices/third_party_notices.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
has() { grep -qF -- "$2" "$work/$1" || fail "$1 lacks: $2"; }
lacks() { ! grep -qF -- "$2" "$work/$1" || fail "$1 has: $2"; }
count_of() { grep -ciF -- "$2" "$work/$1"; }

apache_text() {  # Apache 2.0's heading and terms; $1 is its address, as each project writes it
  printf '\n                                 Apache License\n                           Version 2.0, January 2004\n'
  printf '                        %s\n\n   TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION\n' "$1"
  printf '   1. Definitions. The terms of the licence.\n\n   END OF TERMS AND CONDITIONS\n'
}

# A library whose holders its README states, and one whose files state them.
stated=$work/stated
mkdir -p "$stated"
echo "1:4.2.1-3~deb13u1" >"$stated/.debian-version"
apache_text https://licences.example/apache/ >"$stated/LICENSE.txt"
printf 'Stated\n======\n\nCopyright\n=========\n\nCopyright (c) 1998-2026 The Stated Authors\n\nAll rights reserved.\n\n<!-- Links -->\nCopyright 2001 Not A Holder\n' \
  >"$stated/README.md"

scanned=$work/scanned
mkdir -p "$scanned/src/other" "$scanned/src/utf"
echo "2.3.0-4" >"$scanned/.debian-version"
{ apache_text http://licences.example/apache/; printf '\n   APPENDIX: How to apply the Apache License to your work.\n'; } >"$scanned/LICENSE"
printf '/*\n* Copyright 2016 Nu-book Inc.\n* Copyright 2017 Axel Example\n*/\n// SPDX-License-Identifier: Apache-2.0\n' >"$scanned/src/a.cpp"
printf '/*\n* Copyright (C) 2018-2019 axel example\n*/\n// SPDX-License-Identifier: Apache-2.0\n' >"$scanned/src/b.cpp"
printf '/* Copyright 2020 nu-book inc */\n' >"$scanned/src/c.h"
printf '/*\n    Copyright (C) 2022 Other Holder\n */\n/* SPDX-License-Identifier: BSD-3-Clause */\n' >"$scanned/src/other/other.c"
cat >"$scanned/src/utf/decode.c" <<'EOF'
static int decode(void) {
    /*
        Copyright (c) 2008-2009 Decoder Author <author@example.org>

        Permission is hereby granted, free of charge, to any person obtaining a copy of this
        software, to deal in it without restriction.

        The above copyright notice and this permission notice shall be included in all copies.
     */
    return 0;
}
EOF
ln -s ../../missing/elsewhere.c "$scanned/src/linked.c"

write() {  # write NAME [ARGUMENTS...]: the notices of both libraries into $work/NAME
  local name=$1
  shift
  python3 "$writer" --title "Quillimar 9.9" --out "$work/$name" "$@" \
    --fetched Stated "the stating" "$stated" LICENSE.txt README.md \
    --fetched Scanned "the scanning" "$scanned" LICENSE src >"$work/$name.log" 2>&1
}

write plain || { fail "the notices were not written:"; cat "$work/plain.log"; }
has plain "Quillimar's own code: Copyright the Quillimar developers."
has plain "Stated 4.2.1"
has plain "version 1:4.2.1-3~deb13u1"
has plain "Scanned 2.3.0"
has plain "Copyright 1998-2026 The Stated Authors"
lacks plain "Not A Holder"
# One line per holder, its years from every file and however the files spell it.
has plain "Copyright 2016, 2020 Nu-book Inc."
has plain "Copyright 2017-2019 Axel Example"
[[ $(count_of plain "xel example") == 1 ]] || fail "Axel Example is named more than once"
has plain "Files: src/other/"
has plain "Copyright 2022 Other Holder"
has plain "Licence: BSD-3-Clause"
has plain "Neither the name of the copyright holder"
has plain "    Copyright (c) 2008-2009 Decoder Author <author@example.org>"
has plain "    The above copyright notice and this permission notice shall be included in all copies."
# Both Apache copies have the same terms: the text is given once, under one name.
[[ $(count_of plain "TERMS AND CONDITIONS FOR USE") == 1 ]] || fail "the Apache licence is not given exactly once"
[[ $(grep -c '^Apache-2.0$' "$work/plain") == 1 ]] || fail "the Apache licence has not one heading"

common=$work/common-licenses
mkdir -p "$common"
apache_text https://licences.example/apache/ >"$common/Apache-2.0"
write debian --common-licenses "$common" || { fail "the Debian notices were not written:"; cat "$work/debian.log"; }
has debian "the full text of this licence is in $common/Apache-2.0."
lacks debian "TERMS AND CONDITIONS FOR USE"
has debian "Neither the name of the copyright holder"

# A licence the writer has no text of, and a licence file it does not know, stop it.
printf '/* Copyright 2023 Someone */\n/* SPDX-License-Identifier: Zlib */\n' >"$scanned/src/other/z.c"
write unknown_text && fail "notices were written without the text of Zlib"
grep -q "Scanned's src/other/ are under Zlib" "$work/unknown_text.log" || { fail "no reason given:"; cat "$work/unknown_text.log"; }
rm "$scanned/src/other/z.c"
printf '                    GNU GENERAL PUBLIC LICENSE\n' >"$scanned/LICENSE"
write unknown_licence && fail "notices were written for an unknown licence file"
grep -q "LICENSE is a licence the notices do not know" "$work/unknown_licence.log" ||
  { fail "no reason given:"; cat "$work/unknown_licence.log"; }

# A part from an installed package: its version as dpkg has it, and only the paragraphs asked for.
json=/usr/include/nlohmann/json.hpp
version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
python3 "$writer" --title T --out "$work/package" \
  --debian "JSON for Modern C++" "the settings" "$json" "*,include/" >"$work/package.log" 2>&1 ||
  { fail "the package's notices were not written:"; cat "$work/package.log"; }
has package "JSON for Modern C++ ${version%%-*}"
has package "From Debian's package nlohmann-json3-dev, version $version."
has package "Copyright 2013-2022 Niels Lohmann"
has package "Files: include/nlohmann/detail/conversions/to_chars.hpp"
lacks package "tools/"
has package "Permission is hereby granted"
python3 "$writer" --title T --out "$work/none" --debian Nothing "nothing" "$work/stated/README.md" "*" \
  >"$work/none.log" 2>&1 && fail "notices were written for a file no package holds"
grep -q "no installed Debian package holds" "$work/none.log" || { fail "no reason given:"; cat "$work/none.log"; }

((failures == 0)) && echo "the notices name every part, holder and licence"
exit $((failures > 0))
