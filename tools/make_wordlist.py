#!/usr/bin/env python3
"""Builds the spell checker's English word list from Debian's SCOWL lists.

Usage: make_wordlist.py SCOWL_DIR OUTPUT.gz

The output is one gzip member of UTF-8 text: for each size level 10, 20, 35,
40 and 50 a header line "#<level>" followed by the words first listed at
that level (American English: the english-* and american-* lists of words,
capitalised words, proper names, contractions and abbreviations). Words with
characters other than letters and ASCII apostrophes, and possessives
("'s"), are left out, and every
word appears once, at its lowest level. The member carries no name and a
zero time stamp, so the same lists give the same bytes.
"""
import gzip
import io
import os
import sys

LEVELS = [10, 20, 35, 40, 50]
KINDS = ["words", "upper", "proper-names", "contractions", "abbreviations"]
SPELLINGS = ["english", "american"]


def usable(word):
    # Possessives are not listed: the checker drops a final 's itself.
    if word.endswith("'s"):
        return False
    return word != "" and all(c.isalpha() or c == "'" for c in word) and any(c.isalpha() for c in word)


def main():
    scowl, output = sys.argv[1], sys.argv[2]
    seen = set()
    out = io.StringIO()
    for level in LEVELS:
        out.write("#%d\n" % level)
        words = []
        for spelling in SPELLINGS:
            for kind in KINDS:
                path = os.path.join(scowl, "%s-%s.%d" % (spelling, kind, level))
                if not os.path.exists(path):
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        w = line.strip()
                        if usable(w) and w not in seen:
                            seen.add(w)
                            words.append(w)
        for w in words:
            out.write(w + "\n")
    data = out.getvalue().encode("utf-8")
    tmp = output + ".tmp"
    with open(tmp, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0, compresslevel=9) as gz:
            gz.write(data)
    os.replace(tmp, output)


if __name__ == "__main__":
    main()
