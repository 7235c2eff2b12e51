"""Pictures that no emoji shows, drawn as ImageMagick vector graphics (MVG).

Each drawing is made on a 1024 px canvas and scaled down by the caller, which smooths the edges.
"""
import math


def igloo():
    cx, base, rx, ry = 512, 800, 390, 400
    out = [
        'stroke-linecap round',
        # snow under the igloo
        'fill #d6e9f8 stroke none ellipse 512,812 470,62 0,360',
        # the dome
        f'fill #f5fbff stroke #7aa6cc stroke-width 12 '
        f'path "M {cx - rx},{base} A {rx},{ry} 0 0,1 {cx + rx},{base} Z"',
        # shadow on the right-hand side of the dome
        f'fill #dcebf7 stroke none '
        f'path "M {cx + 120},{base - 6} A {rx - 140},{ry - 40} 0 0,0 {cx + 60},{base - ry + 36} '
        f'A {rx},{ry} 0 0,1 {cx + rx - 8},{base - 6} Z"',
    ]
    # rows of snow blocks: a joint line across the dome and staggered upright joints
    rows = [base - 80, base - 165, base - 245, base - 315, base - 365]
    prev = base
    for i, y in enumerate(rows):
        half = rx * math.sqrt(max(0.0, 1 - ((base - y) / ry) ** 2))
        out.append(f'fill none stroke #9cc0de stroke-width 8 '
                   f'line {cx - half + 10:.0f},{y} {cx + half - 10:.0f},{y}')
        half_mid = rx * math.sqrt(max(0.0, 1 - ((base - (y + prev) / 2) / ry) ** 2))
        step = 150 if i < 3 else 120
        offset = 0 if i % 2 == 0 else step / 2
        x = cx - half_mid + offset + step / 2
        while x < cx + half_mid - 30:
            out.append(f'line {x:.0f},{y + 8} {x:.0f},{prev - 8}')
            x += step
        prev = y
    # the entrance tunnel and its dark opening
    out += [
        'fill #edf6fd stroke #7aa6cc stroke-width 12 '
        'path "M 372,806 L 372,700 A 140,130 0 0,1 652,700 L 652,806 Z"',
        'fill #284866 stroke none '
        'path "M 432,806 L 432,724 A 80,80 0 0,1 592,724 L 592,806 Z"',
        'fill none stroke #9cc0de stroke-width 8 line 380,740 426,740 line 598,740 644,740',
    ]
    return '\n'.join(out)


def xylophone():
    colours = ['#e53935', '#fb8c00', '#fdd835', '#43a047', '#00acc1', '#1e88e5', '#5e35b1',
               '#d81b60']
    out = [
        'stroke-linecap round stroke-linejoin round',
        # the wooden frame: two rails closing towards the right
        'fill #8d5a2b stroke #5d3a1a stroke-width 8 '
        'path "M 120,300 L 900,390 L 900,420 L 120,340 Z"',
        'fill #8d5a2b stroke #5d3a1a stroke-width 8 '
        'path "M 120,690 L 900,620 L 900,650 L 120,730 Z"',
    ]
    n = len(colours)
    for i, colour in enumerate(colours):
        x = 150 + i * 92
        top = 270 + i * 14
        bottom = 760 - i * 14
        out.append(f'fill {colour} stroke #00000055 stroke-width 6 '
                   f'roundrectangle {x},{top} {x + 72},{bottom} 18,18')
        # highlight along the bar
        out.append(f'fill #ffffff55 stroke none roundrectangle {x + 12},{top + 14} {x + 24},{bottom - 14} 6,6')
        # the two pins that hold the bar
        for y in (top + 46, bottom - 46):
            out.append(f'fill #cfd8dc stroke #607d8b stroke-width 4 circle {x + 36},{y} {x + 47},{y}')
    # two mallets crossing in front
    out += [
        'fill none stroke #a1887f stroke-width 18 line 330,930 620,800',
        'fill none stroke #a1887f stroke-width 18 line 720,930 460,790',
        'fill #c62828 stroke #7f0000 stroke-width 6 circle 640,790 676,790',
        'fill #c62828 stroke #7f0000 stroke-width 6 circle 440,780 476,780',
    ]
    return '\n'.join(out)


def full_screen():
    """Four arrows out to the corners on a button of the emoji font's grey-blue arrow keys."""
    out = [
        'stroke-linecap round stroke-linejoin round',
        # the button: its darker edge shows below and to the right
        'fill #427687 stroke none roundrectangle 96,112 928,936 72,72',
        'fill #8cafbf stroke none roundrectangle 96,88 904,904 72,72',
        # the shine on its top left corner
        'fill #a9cbd9 stroke none roundrectangle 124,116 262,212 48,48',
    ]
    cx, cy = 500, 496
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        # the corner the arrow points to, its head a right angle there
        tx, ty = cx + sx * 300, cy + sy * 300
        head = 190
        out.append(f'fill #fafafa stroke #fafafa stroke-width 36 '
                   f'polygon {tx},{ty} {tx - sx * head},{ty} {tx},{ty - sy * head}')
        out.append(f'fill none stroke #fafafa stroke-width 92 '
                   f'line {tx - sx * 100},{ty - sy * 100} {cx + sx * 70},{cy + sy * 70}')
    return '\n'.join(out)


DRAWINGS = {'igloo': igloo, 'xylophone': xylophone, 'full_screen': full_screen}
