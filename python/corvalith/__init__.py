"""Corvalith: flow of a polymer melt through a flat sheet-extrusion T-die,
calculated by the same core as corvalith-cli."""

from ._corvalith import *  # noqa: F401,F403
from ._corvalith import __version__  # noqa: F401
