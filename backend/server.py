#!/usr/bin/python3
"""Entry point: /usr/bin/python3 backend/server.py --data-dir DIR [--port 0] [--demo] ..."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from ostrel_backend.app import main  # noqa: E402

if __name__ == "__main__":
    main()
