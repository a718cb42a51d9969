#!/usr/bin/env bash
# Fails on any file in src/ that makes a plain QLineEdit: the windows build
# their one-line edits as qv::LineEdit, which takes pasted text up to its first
# line break, so no field of the program takes a line break in.
set -euo pipefail
src=${1:?usage: check-line-edits.sh SRC_DIR}

if grep -rnE --include='*.h' --include='*.cpp' \
    'new[[:space:]]+QLineEdit\b|make_unique<QLineEdit>|\bQLineEdit[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*[({;=]' \
    "$src" | grep -v '^'"$src"'/platform/lineedit\.'; then
    echo "plain QLineEdit made above: use qv::LineEdit (platform/lineedit.h)" >&2
    exit 1
fi
echo "every one-line edit is a qv::LineEdit"
