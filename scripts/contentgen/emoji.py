"""Pull the colour bitmaps out of a CBDT/CBLC emoji font (Noto Color Emoji).

The font already holds each glyph as a PNG; extracting it directly gives the designer's own
pixels, with no text-rendering library needed on the generating machine.
"""
import struct


class EmojiFont:
    def __init__(self, path):
        with open(path, 'rb') as f:
            self.data = f.read()
        self.tables = {}
        num_tables = struct.unpack_from('>H', self.data, 4)[0]
        for i in range(num_tables):
            tag, _, offset, length = struct.unpack_from('>4sIII', self.data, 12 + 16 * i)
            self.tables[tag.decode('latin-1')] = (offset, length)
        for tag in ('cmap', 'CBLC', 'CBDT'):
            if tag not in self.tables:
                raise ValueError(f'{path}: no {tag} table; not a CBDT colour font')
        self.cmap = self._read_cmap()
        self.locations = self._read_cblc()

    def _read_cmap(self):
        base = self.tables['cmap'][0]
        d = self.data
        count = struct.unpack_from('>H', d, base + 2)[0]
        mapping = {}
        for i in range(count):
            _, _, offset = struct.unpack_from('>HHI', d, base + 4 + 8 * i)
            sub = base + offset
            fmt = struct.unpack_from('>H', d, sub)[0]
            if fmt == 12:
                groups = struct.unpack_from('>I', d, sub + 12)[0]
                for g in range(groups):
                    start, end, glyph = struct.unpack_from('>III', d, sub + 16 + 12 * g)
                    for cp in range(start, end + 1):
                        mapping.setdefault(cp, glyph + cp - start)
            elif fmt == 4:
                segx2 = struct.unpack_from('>H', d, sub + 6)[0]
                ends = sub + 14
                starts = ends + segx2 + 2
                deltas = starts + segx2
                ranges = deltas + segx2
                for s in range(segx2 // 2):
                    end = struct.unpack_from('>H', d, ends + 2 * s)[0]
                    start = struct.unpack_from('>H', d, starts + 2 * s)[0]
                    delta = struct.unpack_from('>h', d, deltas + 2 * s)[0]
                    roff = struct.unpack_from('>H', d, ranges + 2 * s)[0]
                    for cp in range(start, min(end, 0xFFFE) + 1):
                        if roff == 0:
                            glyph = (cp + delta) & 0xFFFF
                        else:
                            at = ranges + 2 * s + roff + 2 * (cp - start)
                            glyph = struct.unpack_from('>H', d, at)[0]
                            glyph = (glyph + delta) & 0xFFFF if glyph else 0
                        if glyph:
                            mapping.setdefault(cp, glyph)
        return mapping

    def _read_cblc(self):
        """Glyph id -> (offset of its record in CBDT, image format) for the largest strike."""
        base = self.tables['CBLC'][0]
        d = self.data
        num_sizes = struct.unpack_from('>I', d, base + 4)[0]
        best = None
        for i in range(num_sizes):
            rec = base + 8 + 48 * i
            array_off, _, n_sub = struct.unpack_from('>III', d, rec)
            ppem = d[rec + 44]
            if best is None or ppem > best[0]:
                best = (ppem, array_off, n_sub)
        _, array_off, n_sub = best
        locations = {}
        for j in range(n_sub):
            first, last, add = struct.unpack_from('>HHI', d, base + array_off + 8 * j)
            sub = base + array_off + add
            index_fmt, image_fmt, image_off = struct.unpack_from('>HHI', d, sub)
            if index_fmt == 1:
                for g in range(first, last + 1):
                    a, b = struct.unpack_from('>II', d, sub + 8 + 4 * (g - first))
                    if b > a:
                        locations[g] = (image_off + a, image_fmt)
            elif index_fmt == 3:
                for g in range(first, last + 1):
                    a, b = struct.unpack_from('>HH', d, sub + 8 + 2 * (g - first))
                    if b > a:
                        locations[g] = (image_off + a, image_fmt)
            elif index_fmt == 4:
                n = struct.unpack_from('>I', d, sub + 8)[0]
                for k in range(n):
                    g, a = struct.unpack_from('>HH', d, sub + 12 + 4 * k)
                    b = struct.unpack_from('>H', d, sub + 12 + 4 * (k + 1) + 2)[0]
                    if b > a:
                        locations[g] = (image_off + a, image_fmt)
            else:
                raise ValueError(f'unsupported CBLC index format {index_fmt}')
        return locations

    def png(self, codepoint):
        """The PNG bytes of the glyph for one code point."""
        glyph = self.cmap.get(codepoint)
        if glyph is None or glyph not in self.locations:
            raise KeyError(f'U+{codepoint:04X} has no colour glyph')
        offset, fmt = self.locations[glyph]
        at = self.tables['CBDT'][0] + offset
        skip = {17: 5, 18: 8, 19: 0}.get(fmt)
        if skip is None:
            raise ValueError(f'unsupported CBDT image format {fmt}')
        length = struct.unpack_from('>I', self.data, at + skip)[0]
        start = at + skip + 4
        return self.data[start:start + length]
