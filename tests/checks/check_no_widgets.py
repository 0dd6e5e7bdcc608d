#!/usr/bin/env python3
"""Fails when a source file outside the GUI folders includes a Qt Widgets header.

GUI folders: src/app, src/controls, src/pages, src/window and any folder named "gui" below src/.
The Widgets headers are read from the installed QtWidgets include folder, so every
class header (<QWidget>, <QtWidgets/QLabel>, <qpushbutton.h> ...) is caught.
"""
import pathlib
import re
import sys

GUI_TOP = {"app", "controls", "pages", "window"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)


def is_gui(path: pathlib.Path, src: pathlib.Path) -> bool:
    parts = path.relative_to(src).parts
    return parts[0] in GUI_TOP or "gui" in parts[:-1]


def main() -> int:
    src = pathlib.Path(sys.argv[1])
    widgets_dir = pathlib.Path(sys.argv[2])
    names = {p.name for p in widgets_dir.iterdir()}
    bad = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".hpp", ".cpp", ".cc"} or is_gui(path, src):
            continue
        for header in INCLUDE.findall(path.read_text(errors="replace")):
            base = header.split("/")[-1]
            if header.startswith("QtWidgets") or base in names:
                bad.append(f"{path.relative_to(src.parent)}: includes <{header}>")
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
