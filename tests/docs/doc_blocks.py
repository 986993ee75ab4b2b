"""The code blocks of a documentation page, as the doc tests run them."""

import re
import sys


def block(doc, language, marker):
    """The first ```language block of `doc` that holds `marker`."""
    with open(doc, encoding="utf-8") as f:
        text = f.read()
    for match in re.finditer(r"```" + language + r"\n(.*?)```", text, re.S):
        if marker in match.group(1):
            return match.group(1)
    sys.exit(f"{doc} has no {language} block with {marker}")
