"""The code blocks of a documentation page, and the R that runs them."""

import re
import shutil
import subprocess
import sys


def block(doc, language, marker):
    """The first ```language block of `doc` that holds `marker`."""
    with open(doc, encoding="utf-8") as f:
        text = f.read()
    for match in re.finditer(r"```" + language + r"\n(.*?)```", text, re.S):
        if marker in match.group(1):
            return match.group(1)
    sys.exit(f"{doc} has no {language} block with {marker}")


def rscript_with(package=None):
    """Rscript's path where it is installed (with `package`, if named), else None."""
    rscript = shutil.which("Rscript")
    if rscript and package and subprocess.run(
            [rscript, "-e", f"library({package})"], capture_output=True).returncode != 0:
        return None
    return rscript
