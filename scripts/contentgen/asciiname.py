"""The ASCII look-alike of a word, as the program derives file names from it.

The program maps every character that windows-1250 has through one fixed table of look-alikes;
this is that table for the bytes 80h..FFh. Characters outside windows-1250 cannot occur in a
word of the letter table, so they are refused here rather than guessed.
"""

# Row = high hex digit 8..F, 16 entries each; None keeps the byte unchanged.
_ROWS = {
    0x80: ['E', None, "'", None, '"', '.', '+', '+', None, '%', 'S', '<', 'S', 'T', 'Z', 'Z'],
    0x90: [None, "'", "'", '"', '"', '.', '-', '-', None, 't', 's', '>', 's', 't', 'z', 'z'],
    0xA0: [' ', ' ', ' ', 'L', 'o', 'A', '|', '\x15', ' ', 'c', 'S', '<', '-', '-', 'R', 'Z'],
    0xB0: ['~', '+', ' ', 'l', "'", 'u', '\x14', '.', ' ', 'a', 's', '>', 'L', ' ', 'l', 'z'],
    0xC0: ['R', 'A', 'A', 'A', 'A', 'L', 'C', 'C', 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'D'],
    0xD0: ['D', 'N', 'N', 'O', 'O', 'O', 'O', 'x', 'R', 'U', 'U', 'U', 'U', 'Y', 'T', 'b'],
    0xE0: ['r', 'a', 'a', 'a', 'a', 'l', 'c', 'c', 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'd'],
    0xF0: ['d', 'n', 'n', 'o', 'o', 'o', 'o', '/', 'r', 'u', 'u', 'u', 'u', 'y', 't', ' '],
}


def ascii_char(ch):
    if ord(ch) < 0x80:
        return ch
    try:
        byte = ch.encode('cp1250')[0]
    except UnicodeEncodeError:
        raise ValueError(f'{ch!r} (U+{ord(ch):04X}) is not a windows-1250 character')
    mapped = _ROWS[byte & 0xF0][byte & 0x0F]
    return mapped if mapped is not None else ch


def ascii_name(word):
    """The word with each of its letters replaced by its ASCII look-alike."""
    return ''.join(ascii_char(ch) for ch in word)


if __name__ == '__main__':
    assert ascii_name('Čáp') == 'Cap'
    assert ascii_name('Tučňák') == 'Tucnak'
    assert ascii_name('Loď') == 'Lod'
    assert ascii_name('Nůžky') == 'Nuzky'
    assert ascii_name('Devět') == 'Devet'
    assert ascii_name('ŘÍŠE') == 'RISE'
    print('ok')
