#!/usr/bin/env python3
"""make_board_home.py HOME [STROKES] [MODE]: a home folder whose data folder holds one note with a
whiteboard of STROKES pen strokes (default 10,000) and ten lines of text, open in MODE (default
"PAINT"), for timing the program itself (xsettle, xdrag, stallmon).

The strokes are made as bench_drawing_board makes them: pen records with a width per item, of 100 to
500 points each, spread over a board of 5 by 5 pages (4400 x 6290). 10,000 of them make a note file
of about 110 MB.
"""
import json
import os
import random
import sys


def number(value):
    # The stored form of a double: the shortest text that reads back the same, with a fraction.
    text = repr(float(value))
    return text if ('.' in text or 'e' in text) else text + '.0'


def round2(value):
    # Exact halves away from zero, as the board rounds.
    from decimal import Decimal, ROUND_HALF_UP
    return float(Decimal(repr(value)).quantize(Decimal('0.01'), rounding=ROUND_HALF_UP))


def stroke(rng, width, height):
    x = rng.uniform(50, width - 50)
    y = rng.uniform(50, height - 50)
    points = rng.randint(100, 500)
    w = 2.0
    items = []
    xs, ys = [], []
    for k in range(points):
        x = round2(min(max(x + rng.uniform(-4, 4) + 1.5, 0.0), width))
        y = round2(min(max(y + rng.uniform(-4, 4), 0.0), height))
        if k % 5 == 0:
            w = round2(rng.uniform(1.6, 3.5))
        items.append('%s-%s-%s' % (number(x), number(y), number(w)))
        xs.append(x)
        ys.append(y)
    path = json.dumps(items, separators=(',', ':'))
    first = items[0].split('-')
    last = items[-1].split('-')
    return ('{"paintType":"smoothLine","startPoint":{"x":%s,"y":%s},"endPoint":{"x":%s,"y":%s},'
            '"path":%s,"color":"4278190080","thickness":2.0,"xLeft":%s,"xRight":%s,"yTop":%s,'
            '"yBottom":%s,"widthType":1}') % (
        first[0], first[1], last[0], last[1], json.dumps(path), number(min(xs)), number(max(xs)),
        number(min(ys)), number(max(ys)))


def main():
    home = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    mode = sys.argv[3] if len(sys.argv) > 3 else 'PAINT'
    folder = os.path.join(home, 'Documents', 'kavenda')
    os.makedirs(os.path.join(folder, 'entity'), exist_ok=True)
    rng = random.Random(42)
    strokes = [stroke(rng, 4400.0, 6290.0) for _ in range(count)]
    content = '\n\n'.join('Line %d of a note with a big whiteboard.' % i for i in range(1, 11))
    note_id = '6b0c3f5e-8d2a-4c1e-9f47-0a1b2c3d4e5f'
    t = '1765700000000'
    note = {'id': note_id, 'version': '3.5.6', 'status': 0, 'title': 'Big board', 'mode': mode,
            'position': '0-0', 'summary': content.replace('\n', '')[:60], 'content': content,
            'paint': json.dumps(strokes, separators=(',', ':')), 'height': 6290, 'isSecret': False,
            'isShowBg': False, 'width': 880, 'createTime': t, 'updateTime': t, 'tags': [],
            'messages': '[]', 'children': [], 'parent': '', 'askParentId': '0', 'bgFilePath': '',
            'mindMapContent': '', 'flowChartContent': ''}
    with open(os.path.join(folder, 'entity', note_id + '.json'), 'w') as out:
        json.dump(note, out, separators=(',', ':'), ensure_ascii=False)
    entry = {k: note[k] for k in ['id', 'version', 'status', 'title', 'summary', 'isSecret', 'isShowBg',
                                  'tags', 'parent', 'askParentId', 'children', 'createTime', 'updateTime']}
    with open(os.path.join(folder, 'base_data.json'), 'w') as out:
        json.dump({'basePath': '', 'dbFile': 'db.json'}, out)
    with open(os.path.join(folder, 'db.json'), 'w') as out:
        json.dump({'entityVos': {note_id: entry}, 'allNoteList': [note_id], 'foldList': [note_id],
                   'curEntity': note_id, 'isFirstLaunch': False}, out)


if __name__ == '__main__':
    main()
