#!/usr/bin/env python3
"""make_relation_home.py HOME [NOTES]: a home folder whose data folder holds a note tree of NOTES
notes (default 3,000) under one root note, each note the child of the one a third of its number (as
bench_relation_graph builds its graph), with the root as the current note, for timing the relation
graph of that subtree in the program itself (xsettle, xdrag, stallmon). Every tenth note links to
the note after it in its text, so the graph also holds "Link to" lines.
"""
import json
import os
import sys


def main():
    home = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    folder = os.path.join(home, 'Documents', 'kavenda')
    os.makedirs(os.path.join(folder, 'entity'), exist_ok=True)
    ids = ['%08x-0000-4000-8000-00000000a11c' % i for i in range(count)]
    t = 1765700000000
    children = [[] for _ in range(count)]
    for i in range(1, count):
        children[(i - 1) // 3].append(ids[i])
    entries = {}
    for i, note_id in enumerate(ids):
        title = 'Note %d of the tree' % i if i else 'Project root'
        content = 'Line one of note %d.\n\nA second paragraph of note %d.' % (i, i)
        if i % 10 == 5 and i + 1 < count:
            content += '\n\nSee [Note %d of the tree](kavenda://%s).' % (i + 1, ids[i + 1])
        parent = ids[(i - 1) // 3] if i else ''
        stamp = str(t + i)
        note = {'id': note_id, 'version': '3.5.6', 'status': 0, 'title': title, 'mode': 'TEXT',
                'position': '0-0', 'summary': content.replace('\n', '')[:60], 'content': content,
                'paint': '[]', 'height': 0, 'isSecret': False, 'isShowBg': False, 'width': 880,
                'createTime': stamp, 'updateTime': stamp, 'tags': [], 'messages': '[]',
                'children': children[i], 'parent': parent, 'askParentId': '0', 'bgFilePath': '',
                'mindMapContent': '', 'flowChartContent': ''}
        with open(os.path.join(folder, 'entity', note_id + '.json'), 'w') as out:
            json.dump(note, out, separators=(',', ':'), ensure_ascii=False)
        entries[note_id] = {k: note[k] for k in ['id', 'version', 'status', 'title', 'summary', 'isSecret',
                                                 'isShowBg', 'tags', 'parent', 'askParentId', 'children',
                                                 'createTime', 'updateTime']}
    with open(os.path.join(folder, 'base_data.json'), 'w') as out:
        json.dump({'basePath': '', 'dbFile': 'db.json'}, out)
    with open(os.path.join(folder, 'db.json'), 'w') as out:
        json.dump({'entityVos': entries, 'allNoteList': ids, 'foldList': [ids[0]], 'curEntity': ids[0],
                   'isFirstLaunch': False}, out)


if __name__ == '__main__':
    main()
