"""Ostrel reference backend: accounts, servers, channels, messages and the realtime hub."""

VERSION = "0.1.0"
