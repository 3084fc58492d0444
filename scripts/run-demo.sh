#!/usr/bin/env bash
# Starts the demo from data/. (Helper D: add the headless path: Xvfb, screenshot, Escape.)
set -euo pipefail
exe=$(realpath "$1")
cd "$(dirname "$0")/../data"
exec "$exe"
