"""A fast append-only XML text builder, pretty-printed (two-space indent) or minified.

Values are written as given: the generator only passes text without markup characters.
"""

ENCODINGS = {"utf-8": "utf-8", "windows-1251": "cp1251"}


class XmlWriter:
    __slots__ = ("parts", "depth", "_breaks", "_counted", "_size")

    def __init__(self, pretty=True, depth=0):
        self.parts = []
        self.depth = depth
        # _breaks[d] goes before a tag at depth d: a line break and indent, or nothing.
        self._breaks = ["\n" + "  " * d for d in range(64)] if pretty else [""] * 64
        self._counted = 0
        self._size = 0

    def declaration(self, encoding, standalone=False):
        tail = ' standalone="yes"' if standalone else ""
        self.parts.append(f'<?xml version="1.0" encoding="{encoding}"{tail}?>')

    def open(self, tag, attrs=""):
        self.parts.append(f"{self._breaks[self.depth]}<{tag}{attrs}>")
        self.depth += 1

    def close(self, tag):
        self.depth -= 1
        self.parts.append(f"{self._breaks[self.depth]}</{tag}>")

    def leaf(self, tag, text, attrs=""):
        self.parts.append(f"{self._breaks[self.depth]}<{tag}{attrs}>{text}</{tag}>")

    def empty(self, tag, attrs=""):
        self.parts.append(f"{self._breaks[self.depth]}<{tag}{attrs}/>")

    def raw(self, text):
        self.parts.append(text)

    def pattern(self, tag, *children, depth=None):
        """A %-format string for an element of leaf children, at the current depth or at depth."""
        d = self.depth if depth is None else depth
        inner = "".join(f"{self._breaks[d + 1]}<{name}>{fmt}</{name}>" for name, fmt in children)
        return f"{self._breaks[d]}<{tag}>{inner}{self._breaks[d]}</{tag}>"

    def unit_pattern(self, outer_tag, outer_attrs, inner_tag, inner_attrs):
        """A %-format string for an element that holds one empty element with attributes."""
        d = self.depth
        return (f"{self._breaks[d]}<{outer_tag}{outer_attrs}>{self._breaks[d + 1]}<{inner_tag}{inner_attrs}/>"
                f"{self._breaks[d]}</{outer_tag}>")

    def size(self):
        """Characters written so far (close to bytes: most of the markup is ASCII)."""
        parts = self.parts
        if self._counted < len(parts):
            self._size += sum(map(len, parts[self._counted:]))
            self._counted = len(parts)
        return self._size

    def encode(self, encoding, bom=False, newline=False):
        text = "".join(self.parts) + ("\n" if newline else "")
        data = text.encode(ENCODINGS[encoding.lower()])
        return b"\xef\xbb\xbf" + data if bom else data
