#!/usr/bin/env bash
# KWin 5.27 at a fractional scale: kwin-scaled.sh at 1.5.
exec bash "$(dirname "${BASH_SOURCE[0]}")/kwin-scaled.sh" 1.5
