"""Whether a text is one emoji: the grapheme a reaction may carry.

The shapes of emoji sequences: a pictograph (optionally with a presentation selector, a skin tone
or a tag sequence), a keycap, a flag of two regional indicators, and any of these joined by
zero-width joiners. The pictographs are the Extended_Pictographic code points of Unicode 15, which
also cover the blocks reserved for future emoji, so newer emoji pass without a table update.
"""

from __future__ import annotations

from bisect import bisect_right

_PICTOGRAPHIC = [
    (0xA9, 0xA9), (0xAE, 0xAE), (0x203C, 0x203C), (0x2049, 0x2049), (0x2122, 0x2122), (0x2139, 0x2139),
    (0x2194, 0x2199), (0x21A9, 0x21AA), (0x231A, 0x231B), (0x2328, 0x2328), (0x2388, 0x2388),
    (0x23CF, 0x23CF), (0x23E9, 0x23F3), (0x23F8, 0x23FA), (0x24C2, 0x24C2), (0x25AA, 0x25AB),
    (0x25B6, 0x25B6), (0x25C0, 0x25C0), (0x25FB, 0x25FE), (0x2600, 0x2605), (0x2607, 0x2612),
    (0x2614, 0x2685), (0x2690, 0x2705), (0x2708, 0x2712), (0x2714, 0x2714), (0x2716, 0x2716),
    (0x271D, 0x271D), (0x2721, 0x2721), (0x2728, 0x2728), (0x2733, 0x2734), (0x2744, 0x2744),
    (0x2747, 0x2747), (0x274C, 0x274C), (0x274E, 0x274E), (0x2753, 0x2755), (0x2757, 0x2757),
    (0x2763, 0x2767), (0x2795, 0x2797), (0x27A1, 0x27A1), (0x27B0, 0x27B0), (0x27BF, 0x27BF),
    (0x2934, 0x2935), (0x2B05, 0x2B07), (0x2B1B, 0x2B1C), (0x2B50, 0x2B50), (0x2B55, 0x2B55),
    (0x3030, 0x3030), (0x303D, 0x303D), (0x3297, 0x3297), (0x3299, 0x3299), (0x1F000, 0x1F0FF),
    (0x1F10D, 0x1F10F), (0x1F12F, 0x1F12F), (0x1F16C, 0x1F171), (0x1F17E, 0x1F17F), (0x1F18E, 0x1F18E),
    (0x1F191, 0x1F19A), (0x1F1AD, 0x1F1E5), (0x1F201, 0x1F20F), (0x1F21A, 0x1F21A), (0x1F22F, 0x1F22F),
    (0x1F232, 0x1F23A), (0x1F23C, 0x1F23F), (0x1F249, 0x1F3FA), (0x1F400, 0x1F53D), (0x1F546, 0x1F64F),
    (0x1F680, 0x1F6FF), (0x1F774, 0x1F77F), (0x1F7D5, 0x1F7FF), (0x1F80C, 0x1F80F), (0x1F848, 0x1F84F),
    (0x1F85A, 0x1F85F), (0x1F888, 0x1F88F), (0x1F8AE, 0x1F8FF), (0x1F90C, 0x1F93A), (0x1F93C, 0x1F945),
    (0x1F947, 0x1FAFF), (0x1FC00, 0x1FFFD),
]
_STARTS = [start for start, _ in _PICTOGRAPHIC]

ZWJ = 0x200D
TEXT_PRESENTATION = 0xFE0E
EMOJI_PRESENTATION = 0xFE0F
KEYCAP = 0x20E3
BLACK_FLAG = 0x1F3F4
TAG_END = 0xE007F
MAX_CODE_POINTS = 32
_KEYCAP_BASES = frozenset(map(ord, "0123456789#*"))


def _pictographic(cp: int) -> bool:
    i = bisect_right(_STARTS, cp) - 1
    return i >= 0 and cp <= _PICTOGRAPHIC[i][1]


def _skin_tone(cp: int) -> bool:
    return 0x1F3FB <= cp <= 0x1F3FF


def _regional_indicator(cp: int) -> bool:
    return 0x1F1E6 <= cp <= 0x1F1FF


def _tag(cp: int) -> bool:
    return 0xE0020 <= cp <= 0xE007E


def _element(cps: list[int], i: int) -> int | None:
    """Index after the emoji element starting at i, or None when none starts there."""
    n = len(cps)
    cp = cps[i]
    if _regional_indicator(cp):
        return i + 2 if i + 1 < n and _regional_indicator(cps[i + 1]) else None
    if cp in _KEYCAP_BASES:
        j = i + 1
        if j < n and cps[j] == EMOJI_PRESENTATION:
            j += 1
        return j + 1 if j < n and cps[j] == KEYCAP else None
    if _skin_tone(cp):  # a swatch on its own
        return i + 1
    if not _pictographic(cp):
        return None
    j = i + 1
    if j < n and cps[j] in (EMOJI_PRESENTATION, TEXT_PRESENTATION):
        j += 1
    elif j < n and _skin_tone(cps[j]):
        j += 1
    if cp == BLACK_FLAG and j < n and _tag(cps[j]):
        while j < n and _tag(cps[j]):
            j += 1
        if j >= n or cps[j] != TAG_END:
            return None
        j += 1
    return j


def is_emoji(text: str) -> bool:
    cps = [ord(c) for c in text]
    if not cps or len(cps) > MAX_CODE_POINTS:
        return False
    i = 0
    while True:
        end = _element(cps, i)
        if end is None:
            return False
        if end == len(cps):
            return True
        if cps[end] != ZWJ or end + 1 == len(cps):
            return False
        i = end + 1
