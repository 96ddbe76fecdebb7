#!/usr/bin/env python3
"""Lays out the eight levels of the gameplay scene and writes their scripted tracks.

Rewrites, in content/scenes/Gameplay.json, the "Levels" root (one course per level), the "Heroes" root and
the GameplayHandler's GameLevels and Player; every other object of the scene is left as it is. Writes
content/tracks/level<N>_clear.json (start to finish with three lives) and level<N>_checkpoint.json (a life
lost in the first pool past the first checkpoint, the respawn there, then the finish).

The course of each level runs along +z in a fenced lane 4 wide; the hero's stick pushed forward walks it
at 3 units per second, so a place on the course is a time on the track. The hero's jump flies 2.7 units
and recovers in 2 seconds: pieces that need a jump stand at least 7 apart (checked).

Usage: tools/make_level_maps/lay_out_levels.py [REPOSITORY]
(then `cmake --build <dir> --target level_maps` draws the maps again)
"""
import json
import os
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..'))
SCENE = os.path.join(ROOT, 'content', 'scenes', 'Gameplay.json')
TRACKS = os.path.join(ROOT, 'content', 'tracks')

SECOND_HERO = 'Tavik'
TEX = 'textures/checker.png'
WHITE = [1, 1, 1, 1]

# Floor and ledge colours: meadow, sand, stone, volcano, two levels each.
THEMES = [
    dict(floor=[0.42, 0.78, 0.32, 1], ledge=[1.0, 0.62, 0.25, 1]),
    dict(floor=[0.50, 0.80, 0.36, 1], ledge=[0.95, 0.55, 0.25, 1]),
    dict(floor=[0.88, 0.78, 0.52, 1], ledge=[0.70, 0.45, 0.30, 1]),
    dict(floor=[0.86, 0.74, 0.50, 1], ledge=[0.62, 0.42, 0.28, 1]),
    dict(floor=[0.55, 0.60, 0.66, 1], ledge=[0.40, 0.62, 0.80, 1]),
    dict(floor=[0.50, 0.56, 0.62, 1], ledge=[0.35, 0.58, 0.78, 1]),
    dict(floor=[0.36, 0.30, 0.34, 1], ledge=[0.85, 0.40, 0.20, 1]),
    dict(floor=[0.32, 0.26, 0.30, 1], ledge=[0.90, 0.35, 0.18, 1]),
]

# The scenery beyond the fences, per level (models/kit.glb meshes).
PROPS = [['Tree', 'Bush', 'Tree', 'Rock'], ['Tree', 'Bush', 'Fence'], ['Rock', 'Bush', 'Rock'],
         ['Rock', 'Fence', 'Rock'], ['Rock', 'Tree'], ['Rock', 'Fence'], ['Rock'], ['Rock', 'Rock', 'Bush']]

# Each level: (length, countdown seconds, course). The course is a list of (z, piece) along the lane; coins
# fill the runs between pieces. "ledge*" carries the golden coin; "bounce" is a crate row jumped onto.
PLANS = [
    (40, 45, [(12, 'ledge*'), (19, 'checkpoint'), (27, 'lava')]),
    (56, 55, [(10, 'lava'), (18, 'ledge*'), (24, 'checkpoint'), (32, 'spikes'), (40, 'lava'), (48, 'ledge')]),
    (70, 65, [(9, 'crates'), (17, 'lava'), (24, 'checkpoint'), (31, 'spikes'), (38, 'crates'), (46, 'ledge*'),
              (54, 'lava'), (62, 'crates')]),
    (82, 75, [(9, 'spider'), (17, 'lava'), (24, 'crates'), (30, 'checkpoint'), (37, 'spider'), (44, 'spikes'),
              (52, 'ledge*'), (60, 'lava'), (67, 'spider'), (74, 'crates')]),
    (94, 80, [(9, 'arrow'), (16, 'lava'), (23, 'crates'), (30, 'spider'), (36, 'checkpoint'), (43, 'arrow'),
              (50, 'spikes'), (58, 'ledge*'), (66, 'lava'), (72, 'checkpoint'), (79, 'arrow'), (86, 'bounce')]),
    (106, 90, [(9, 'spider'), (16, 'arrow'), (23, 'lava'), (30, 'crates'), (36, 'checkpoint'), (43, 'spikes'),
               (50, 'spider'), (58, 'ledge*'), (66, 'arrow'), (73, 'lava'), (80, 'checkpoint'), (87, 'crates'),
               (94, 'spider'), (101, 'lava')]),
    (118, 95, [(9, 'lava'), (16, 'arrow'), (23, 'crates'), (30, 'spider'), (37, 'lava'), (43, 'checkpoint'),
               (50, 'spikes'), (57, 'arrow'), (65, 'ledge*'), (73, 'lava'), (80, 'spider'), (86, 'checkpoint'),
               (93, 'crates'), (100, 'arrow'), (107, 'lava'), (114, 'spikes')]),
    (132, 105, [(9, 'spider'), (16, 'lava'), (23, 'arrow'), (30, 'crates'), (37, 'spikes'), (44, 'lava'),
                (50, 'checkpoint'), (57, 'spider'), (64, 'arrow'), (72, 'ledge*'), (80, 'lava'), (87, 'crates'),
                (93, 'checkpoint'), (100, 'spikes'), (107, 'spider'), (114, 'lava'), (121, 'arrow'),
                (128.5, 'bounce')]),
]

SPEED = 3.0     # units per second, the hero's walk
CINEMATIC_SECONDS = 4
PLAY_AT = 3.0   # seconds: the count-down is over and the track pushes the stick


def look(mesh, color, tex=None, pos=None, rot=None, scale=None, name='Look', extra=None):
    material = {'Color': color}
    if tex:
        material['Texture'] = tex
    o = {'name': name, 'components': [{'type': 'MeshRenderer', 'fields': {'Mesh': mesh, 'Material': material}}]}
    if extra:
        o['components'].append(extra)
    if pos:
        o['position'] = pos
    if rot:
        o['rotation'] = rot
    if scale:
        o['scale'] = scale
    return o


class Level:
    def __init__(self, n, length, time):
        self.n, self.length, self.time, self.theme = n, length, time, THEMES[n]
        self.course, self.counts, self.actions, self.checkpoints = [], {}, [], []
        self.sec = None  # the respawn point past the first checkpoint

    def name(self, kind):
        self.counts[kind] = self.counts.get(kind, 0) + 1
        return '%s%d' % (kind, self.counts[kind])

    def add(self, o):
        self.course.append(o)
        return o

    # What the track does where: ('jump' or 'spin', z of the hero, z of the piece).
    def act(self, z, kind, piece_z):
        self.actions.append((z, kind, piece_z))

    def box(self, kind, pos, size, mesh, color, rot=None):
        o = {'name': self.name(kind), 'position': pos,
             'components': [{'type': 'BoxCollider', 'fields': {'Size': size}}],
             'children': [look(mesh, color, TEX)]}
        if rot:
            o['rotation'] = rot
        return self.add(o)

    def floor(self):
        # 80 x 50 tiles, laid lengthwise along z
        z = -10
        while z < self.length + 20:
            self.box('Ground', [0, -0.5, z + 40], [80, 1, 50], 'models/blocks.glb#Ground', self.theme['floor'],
                     rot=[0, 90, 0])
            z += 80

    def walls(self, z0, z1, half=2.25):
        z = z0
        while z < z1:
            for x in (-half, half):
                # a fence to look at, a wall as high as a jump to keep the hero on the course
                self.add({'name': self.name('Wall'), 'position': [x, 1.5, z + 12], 'rotation': [0, 90, 0],
                          'components': [{'type': 'BoxCollider', 'fields': {'Size': [24, 3, 0.5]}}],
                          'children': [look('models/kit.glb#Fence', WHITE, pos=[-11 + 2 * i, -1.5, 0],
                                            name='LookFence%d' % i) for i in range(12)]})
            z += 24

    def props(self, kinds, seed):
        # scenery beyond the walls, out of reach: trees, rocks, bushes and fences, and clouds above
        state = seed * 7919 + 17

        def rnd():
            nonlocal state
            state = (state * 1103515245 + 12345) % 2147483648
            return state / 2147483648

        z = -6
        while z < self.length + 10:
            for side in (-1, 1):
                kind = kinds[int(rnd() * len(kinds))]
                x = side * (4 + rnd() * 6)
                o = look('models/kit.glb#' + kind, WHITE, pos=[round(x, 2), 0, round(z + rnd() * 3, 2)],
                         rot=[0, round(rnd() * 360), 0], name=self.name('Prop'))
                if kind == 'Fence':
                    o['position'][0] = side * 5.5
                    o['rotation'] = [0, 90, 0]
                self.add(o)
            z += 5
        for i in range(int(self.length / 25) + 2):
            self.add(look('models/kit.glb#Cloud', WHITE,
                          pos=[round((rnd() - 0.5) * 40, 2), round(15 + rnd() * 8, 2), round(i * 25 + rnd() * 10, 2)],
                          name=self.name('Cloud')))

    def coins(self, z0, z1, step=1.5):
        z = z0
        while z <= z1 + 1e-6:
            self.add({'prefab': 'Coin', 'name': self.name('Coin'), 'position': [0, 1, z], 'rotation': [0, 90, 0]})
            z += step

    def golden(self, z, y):
        self.add({'prefab': 'GoldenCoin', 'name': self.name('GoldenCoin'), 'position': [0, y, z]})

    def lava(self, z):
        # a pool 1.5 long across the lane, its top just above the floor: two scaled tiles
        scroll = {'type': 'textureScrolling', 'fields': {'offSetX': 0.15, 'offSetY': 0.05}}
        self.add({'name': self.name('Lava'), 'tag': 'Lava', 'layer': 2, 'position': [0, 0.2 - 0.375, z],
                  'components': [{'type': 'BoxCollider', 'fields': {'Size': [4, 0.75, 1.5], 'IsTrigger': True}}],
                  'children': [look('models/blocks.glb#Lava', WHITE, 'textures/lava.png', pos=[x, 0, 0], rot=[0, 90, 0],
                                    scale=0.75, name='Look%d' % i, extra=scroll)
                               for i, x in enumerate((-0.5, 0.5))]})
        self.act(z - 1.3, 'jump', z)

    def spikes(self, z):
        self.add({'name': self.name('Spikes'), 'tag': 'Traps', 'position': [0, 0.25, z],
                  'components': [{'type': 'BoxCollider', 'fields': {'Size': [4, 0.5, 0.5]}}],
                  'children': [look('models/kit.glb#SpikeTrap', WHITE, pos=[x, 0, 0], scale=0.5, name='Look%d' % i)
                               for i, x in enumerate((-1.3, 0, 1.3))]})
        self.act(z - 1.35, 'jump', z)

    def ledge(self, z, golden=False):
        # a step up, jumped onto from 1.7 before its front
        self.box('Ledge', [0, 0.5, z], [4, 1, 3], 'models/blocks.glb#Ledge', self.theme['ledge'])
        if golden:
            self.golden(z, 2.2)
        self.act(z - 1.5 - 1.7, 'jump', z)

    def crate_row(self, z):
        # two crates fill the gap between two posts: the coins they spill lie in the hero's path
        for x in (-1.5, 1.5):
            self.add({'name': self.name('Post'), 'position': [x, 1, z],
                      'components': [{'type': 'BoxCollider', 'fields': {'Size': [1, 2, 1]}}],
                      'children': [look('Cube', self.theme['ledge'], TEX, pos=[0, -0.5, 0], name='LookLow'),
                                   look('Cube', self.theme['ledge'], TEX, pos=[0, 0.5, 0], name='LookHigh')]})
        for x in (-0.5, 0.5):
            self.add({'prefab': 'Crate', 'name': self.name('Crate'), 'position': [x, 0.5, z]})
        self.act(z - 1.3, 'spin', z)

    def bounce_row(self, z):
        # the same row, jumped onto: landing breaks it and bounces the hero once its jump has recovered,
        # so nothing may need a jump for 13 units after it
        self.crate_row(z)
        self.actions[-1] = (z - 2.2, 'jump', z)

    def spider(self, z, seconds):
        # scuttles across the lane and back; jumped over wherever it is
        move = {'destination': [1.6, 0.25, 0], 'Timetoreach': seconds, 'Loop': 'Yoyo'}
        self.add({'name': self.name('SpiderPath'), 'position': [0, 0, z],
                  'children': [{'name': 'Spider', 'tag': 'Traps', 'position': [-1.6, 0.25, 0],
                                'components': [{'type': 'BoxCollider', 'fields': {'Size': [0.8, 0.5, 0.8]}},
                                               {'type': 'SpiderMovement', 'fields': move}],
                                'children': [look('models/kit.glb#Spider', WHITE, rot=[0, 90, 0], scale=0.8)]}]})
        self.act(z - 1.35, 'jump', z)

    def arrow(self, z, seconds):
        # a dart sweeping the lane at knee height
        self.add({'name': self.name('ArrowPath'), 'position': [0, 0, z],
                  'children': [{'name': 'Arrow', 'tag': 'Traps', 'position': [-1.5, 0.35, 0],
                                'components': [{'type': 'BoxCollider', 'fields': {'Size': [1, 0.1, 0.1]}},
                                               {'type': 'ArrowMovement',
                                                'fields': {'MovePos': [1.5, 0.35], 'TimeToMove': seconds}}],
                                'children': [look('models/kit.glb#ArrowDart', WHITE)]}]})
        self.act(z - 1.35, 'jump', z)

    def checkpoint(self, z):
        self.add({'name': self.name('MidCheckPoint'), 'tag': 'MidCheckPoint', 'layer': 2, 'position': [0, 1, z],
                  'components': [{'type': 'BoxCollider', 'fields': {'Size': [4, 2, 0.5], 'IsTrigger': True}}],
                  'children': [look('models/kit.glb#Checkpoint', WHITE, pos=[-1.9, -1, 0], name='LookPostL'),
                               look('models/kit.glb#Checkpoint', WHITE, pos=[1.9, -1, 0], name='LookPostR'),
                               look('models/blocks.glb#Arrow', [0.1, 0.85, 0.95, 1], pos=[0, 1.2, 0], scale=3.8,
                                    name='LookBar')]})
        if self.sec is None:
            self.sec = z + 1.5
        self.checkpoints.append(z)

    def build(self):
        path = 'Levels/Level%d' % self.n
        children = [
            {'name': 'PlayerPos', 'position': [0, 0, 0], 'rotation': [0, 0, 0]},
            {'name': 'SecPlayerPos', 'position': [0, 0, self.sec if self.sec is not None else 0], 'rotation': [0, 0, 0]},
            {'name': 'CheckPointPos', 'position': [0, 0, self.length], 'rotation': [0, 0, 0]},
            # the opening fly-over: a camera gliding down the course, high above it, for the cinematic's length
            {'name': 'Cinematic', 'active': False,
             'children': [{'name': 'FlyBy', 'position': [0, 7, -6], 'rotation': [25, 0, 0],
                           'components': [{'type': 'Camera'},
                                          {'type': 'SpiderMovement',
                                           'fields': {'destination': [0, 5, self.length - 6],
                                                      'Timetoreach': CINEMATIC_SECONDS, 'Loop': 'Restart'}}]}]},
            {'name': 'CamRig', 'active': False,
             'children': [{'name': 'VirtualCam', 'components': [{'type': 'VirtualCamera'}]}]},
            {'name': 'Course', 'children': self.course}]
        descriptor = {'Cinematics': path + '/Cinematic', 'CinematicLength': CINEMATIC_SECONDS, 'PlayerPos': path + '/PlayerPos',
                      'LevelStaticCam': path + '/CamRig', 'CurrentLevel': path,
                      'CheckPointPos': path + '/CheckPointPos', 'SecPlayerPos': [path + '/SecPlayerPos'],
                      'Time': self.time, 'StarsLength': 3}
        return {'name': 'Level%d' % self.n, 'active': False, 'children': children}, descriptor


def check(level):
    # a jump needs the last one recovered (2 s, 6 units, and a margin); a bounce is a second jump 6 later
    jumps = sorted(z for z, kind, _ in level.actions if kind == 'jump')
    bounces = [z for z, kind, piece in level.actions if kind == 'jump' and abs(z - (piece - 2.2)) < 1e-6]
    for a, b in zip(jumps, jumps[1:]):
        if b - a < 6.1 or (a in bounces and b - a < 12.5):
            sys.exit('level %d: the jumps at %.2f and %.2f are too close' % (level.n, a, b))


def make():
    levels = []
    for n, (length, seconds, course) in enumerate(PLANS):
        level = Level(n, length, seconds)
        level.floor()
        level.walls(-6, length + 6)
        level.props(PROPS[n], n + 1)
        edges = [2]
        for z, piece in course:
            kind = piece.rstrip('*')
            if kind == 'ledge':
                level.ledge(z + 1, golden=piece.endswith('*'))
            elif kind == 'lava':
                level.lava(z)
            elif kind == 'spikes':
                level.spikes(z)
            elif kind == 'crates':
                level.crate_row(z)
            elif kind == 'bounce':
                level.bounce_row(z)
            elif kind == 'spider':
                level.spider(z, 1.6 + 0.2 * (n % 3))
            elif kind == 'arrow':
                level.arrow(z, 1.0 + 0.2 * (n % 2))
            elif kind == 'checkpoint':
                level.checkpoint(z)
            edges.append(z)
        edges.append(length - 2)
        for a, b in zip(edges, edges[1:]):  # coins in the middle of each run between pieces
            if b - a >= 5:
                middle = (a + b) / 2
                level.coins(middle - 1.5, middle + 1.5)
        check(level)
        levels.append(level)
    return levels


def lay_out(levels):
    scene = json.load(open(SCENE))
    for root in scene['objects']:
        name = root.get('name')
        if name == 'Levels':
            root['children'] = [level.build()[0] for level in levels]
        elif name == 'Heroes':
            root['children'] = [{'prefab': 'Hero', 'name': 'Zemko', 'active': False},
                                {'prefab': SECOND_HERO, 'name': 'Tavik', 'active': False}]
        elif name == 'GameplayHandler':
            fields = root['components'][0]['fields']
            fields['GameLevels'] = [level.build()[1] for level in levels]
            fields['Player'] = ['Heroes/Zemko', 'Heroes/Tavik']
    with open(SCENE, 'w') as out:
        json.dump(scene, out, indent=1)
        out.write('\n')


def at(z, z0=0.0, t0=PLAY_AT):
    return t0 + (z - z0) / SPEED


def press(t, kind):
    return {'at': round(t, 3), 'key': 'Space' if kind == 'jump' else 'N'}


def finish(events, t0, z0, length):
    # the finish marker's trigger is reached 2 short of its centre; the success screen has lit its stars
    # 9 seconds later
    t = at(length - 2.0, z0, t0)
    events.append({'at': round(t + 1.5, 3), 'inspect': ['Heroes/Zemko', 'Heroes/Tavik', 'Canvas/Hud/CoinsText']})
    events.append({'at': round(t + 9, 3), 'inspect': ['Screens/LevelSuccessPanel/StarGlow%d' % i for i in range(3)]})
    events.append({'at': round(t + 9.5, 3), 'quit': True})
    return t


def dump_track(events, name):
    # one event a line, as the hand-written tracks are
    events.sort(key=lambda e: e['at'])
    with open(os.path.join(TRACKS, name), 'w') as out:
        out.write('{\n  "events": [\n' + ',\n'.join('    ' + json.dumps(e) for e in events) + '\n  ]\n}\n')


def write_tracks(levels):
    skip = {'at': 1.0, 'click': 'Canvas/CinematicPanel/Skip'}
    for level in levels:
        n, actions = level.n, sorted(level.actions)
        # clear: every action in its place
        events = [dict(skip)] + [press(at(z), kind) for z, kind, _ in actions]
        t = finish(events, PLAY_AT, 0, level.length)
        events.append({'at': PLAY_AT, 'axis': 'Vertical', 'value': 1, 'until': round(t + 1.0, 3)})
        dump_track(events, 'level%d_clear.json' % n)
        clear_end = t + 9.5
        # checkpoint: a jump short into the first pool past the first checkpoint (once the last jump has
        # recovered), the respawn past the checkpoint 5 s later, then the rest of the course from there
        pool = [p for z, kind, p in actions
                if p > level.checkpoints[0] and kind == 'jump' and abs(z - (p - 1.3)) < 1e-6][0]
        events = [dict(skip)] + [press(at(z), kind) for z, kind, p in actions if p < pool]
        last = max([z for z, kind, p in actions if p < pool and kind == 'jump'], default=-100)
        events.append(press(at(max(pool - 2.5, last + 6.3)), 'jump'))
        stop = at(pool) + 0.3
        events.append({'at': PLAY_AT, 'axis': 'Vertical', 'value': 1, 'until': round(stop, 3)})
        events.append({'at': round(stop + 0.2, 3), 'inspect': ['Heroes/Zemko', 'Heroes/Tavik', 'Canvas/Hud/Heart2']})
        back = stop + 5.5
        events.append({'at': round(back, 3),
                       'inspect': ['Heroes/Zemko', 'Heroes/Tavik', 'Canvas/Hud/Heart1', 'Canvas/Hud/Heart2']})
        events += [press(at(z, level.sec, back), kind) for z, kind, p in actions if p > level.sec]
        t = finish(events, back, level.sec, level.length)
        events.append({'at': round(back, 3), 'axis': 'Vertical', 'value': 1, 'until': round(t + 1.0, 3)})
        dump_track(events, 'level%d_checkpoint.json' % n)
        print('level %d: clear track %.1f s, checkpoint track %.1f s' % (n, clear_end, t + 9.5))


if __name__ == '__main__':
    levels = make()
    lay_out(levels)
    write_tracks(levels)
