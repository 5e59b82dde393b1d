#!/usr/bin/env python3
"""Writes the shipped course maps (assets/maps/<Name>.json) and the autopilot routes beside the race maps
(<Name>.route.json) from course sections laid end to end along +z.

Run from the repository root: python3 scripts/maps/make_maps.py. The files it writes are the designer data the
game loads; edit the sections here and run it again rather than editing the files by hand.
"""
import json
import math
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "maps")

GROUND = [0.42, 0.75, 0.36]
STONE = [0.62, 0.62, 0.68]
MOVER = [0.98, 0.78, 0.20]
DANGER = [0.92, 0.25, 0.30]
BELT = [0.25, 0.27, 0.33]
WIDTH = 14  # of the running path, along x


class Map:
    def __init__(self, name):
        self.name = name
        self.objects = []
        self.ids = set()
        self.route = []
        self.checkpoints = 0

    def add(self, name, id=None, **fields):
        oid = id or name
        n = 2
        while oid in self.ids:
            oid = f"{id or name}#{n}"
            n += 1
        self.ids.add(oid)
        o = {"name": name}
        if oid != name:
            o["id"] = oid
        for k, v in fields.items():
            if v is not None:
                o[k] = v
        self.objects.append(o)
        return oid

    # A box that is its own model: the object's scale is the size, the collider a unit cube.
    def block(self, name, center, size, color=GROUND, parent="Course", rotation=None, tag=None, body=None,
              components=None, texture=None, id=None, layer=None):
        model = {"primitive": "Cube", "color": color}
        if texture:
            model["texture"] = texture
        return self.add(name, id=id, tag=tag, layer=layer, parent=parent, position=center, rotation=rotation,
                        scale=size, colliders=[{"shape": "box"}], body=body, model=model, components=components)

    def knocker(self, name, center, size, reach, parent="Obstacles", body=None, tag=None, components=(),
                activator=None, color=DANGER):
        """A solid that knocks players over. A standing player's capsule encloses its ragdoll and is pushed
        aside by a moving solid, so a trigger volume a little larger than the solid knocks it over; the solid
        strikes the bodies of a fallen one. On a body the volume's entries reach the solid's own activator."""
        activator = activator or {"type": "PuppetActivator", "force": 1}
        oid = self.block(name, center, size, color, parent=parent, body=body, tag=tag,
                         components=list(components) + [activator])
        self.add(f"{name}Reach", parent=oid, scale=reach, colliders=[{"shape": "box", "trigger": True}],
                 components=None if body else [dict(activator)])
        return oid

    def point(self, x, z, jump=False, radius=1.5, y=0.0):
        self.route.append({"pos": [round(x, 3), y, round(z, 3)], "jump": jump, "radius": radius})

    def write(self):
        os.makedirs(OUT, exist_ok=True)
        with open(os.path.join(OUT, self.name + ".json"), "w") as f:
            json.dump({"objects": self.objects}, f, indent=1)
            f.write("\n")
        if self.route:
            with open(os.path.join(OUT, self.name + ".route.json"), "w") as f:
                json.dump({"points": self.route}, f, indent=1)
                f.write("\n")


KINEMATIC = {"kinematic": True, "gravity": False}


def roots(m):
    for name in ("Course", "Obstacles", "Triggers"):
        m.add(name)


def start(m, z, container=True, intro=True):
    """The start grid: its floor, the grid origin and its container, the silent start checkpoint."""
    m.block("StartFloor", [0, -0.5, z + 10], [24, 1, 20])
    m.block("StartWallBack", [0, 1.5, z - 0.5], [24, 4, 1], STONE)
    # Places of a line run along the origin's forward axis (+x here), lines 1.5 apart along its right (-z).
    m.add("SpawnOrigin", parent="Course", position=[0, 0.05, z + 8], rotation=[0, 90, 0],
          components=[{"type": "DrawSpawnPoint", "Spacing": 1.5, "PlayerNumber": 8, "Colum": 3}])
    if container:
        m.add("ShowData", components=[{"type": "ShowDataContainer", "SpawnPoint": "SpawnOrigin",
                                       "cinematicIntro": "Intro" if intro else None}])
    spawn = m.add("StartSpawnZone", parent="Triggers", position=[0, 0.5, z + 9])
    m.add("StartCheckpoint", parent="Triggers", position=[0, 2, z + 9], scale=[24, 4, 6],
          colliders=[{"shape": "box", "trigger": True}],
          components=[{"type": "CheckPoint", "SpawnZone": spawn, "spawnZone": [4, 0, 1.5], "SpawnPoint": True}])
    m.point(0, z + 12)
    return z + 20


def checkpoint(m, z):
    """A checkpoint across the path at z, with its respawn zone just behind and two confetti effects."""
    m.checkpoints += 1
    i = m.checkpoints
    m.block(f"CheckpointFloor{i}", [0, -0.5, z + 3], [WIDTH, 1, 6])
    spawn = m.add(f"SpawnZone{i}", parent="Triggers", position=[0, 0.5, z + 3])
    c1 = m.add(f"Confetti{i}A", parent="Triggers", position=[-4, 1, z + 3],
               components=[{"type": "ParticleSystem", "duration": 1.5}])
    c2 = m.add(f"Confetti{i}B", parent="Triggers", position=[4, 1, z + 3],
               components=[{"type": "ParticleSystem", "duration": 1.5}])
    m.add(f"Checkpoint{i}", parent="Triggers", position=[0, 2, z + 3], scale=[WIDTH, 4, 2],
          colliders=[{"shape": "box", "trigger": True}], model={"primitive": "Cube", "color": [0.3, 0.8, 1, 0.35]},
          components=[{"type": "CheckPoint", "SpawnZone": spawn, "spawnZone": [3, 0, 1.5],
                       "Confetti1": c1, "Confetti2": c2}])
    m.point(0, z + 3)
    return z + 6


def movers_gap(m, z, speed=0.35):
    """Two bridges over a gap that slide from side to side between their anchors (PlatformMove), the
    second turning a little on the way; the middle of the path always lies on both."""
    m.block("GapEdgeA", [0, -0.5, z + 1], [WIDTH, 1, 2])
    # Gaps to the edges too narrow for a capsule to wedge itself in.
    for k, (zc, turn) in enumerate(((z + 6, 0), (z + 15, 0))):
        a = m.add(f"MoverAnchorA{k}", parent="Obstacles", position=[-3, -0.25, zc], rotation=[0, -turn, 0])
        b = m.add(f"MoverAnchorB{k}", parent="Obstacles", position=[3, -0.25, zc], rotation=[0, turn, 0])
        m.block(f"MovingBridge{k}", [-3, -0.25, zc], [8, 0.5, 7.4], MOVER, parent="Obstacles", body=KINEMATIC,
                components=[{"type": "PlatformMover"},
                            {"type": "PlatformMove", "position1": a, "position2": b,
                             "speed": speed if k == 0 else speed * 0.8}])
    m.block("GapIsland", [0, -0.5, z + 10.5], [WIDTH, 1, 1])
    m.block("GapEdgeB", [0, -0.5, z + 20], [WIDTH, 1, 2])  # z + 19 to z + 21
    m.point(0, z + 1.6, jump=True)
    m.point(0, z + 6)
    m.point(0, z + 8.6, jump=True)
    m.point(0, z + 15)
    m.point(0, z + 17.6, jump=True)
    m.point(0, z + 20)
    return z + 21


def rails(m, name, z0, z1, y=0.0):
    """Low rails along both sides of a stretch, so that a player knocked over there mostly stays on it."""
    for side, x in (("L", -WIDTH / 2 - 0.25), ("R", WIDTH / 2 + 0.25)):
        m.block(f"{name}Rail{side}", [x, y + 0.4, (z0 + z1) / 2], [0.5, 0.8, z1 - z0], STONE)


def rotating(m, z):
    """A turning disc over a gap (PlatformRotate, with its ramp), then a floor swept by a turning bar that
    knocks players over and pushes them."""
    m.block("DiscEdgeA", [0, -0.5, z + 1], [WIDTH, 1, 2])
    m.block("RotatingDisc", [0, -0.25, z + 8], [8, 0.5, 8], MOVER, parent="Obstacles", body=KINEMATIC,
            components=[{"type": "PlatformMover"},
                        {"type": "PlatformRotate", "rotaion": [0, 0.6, 0], "speed": 0.5},
                        {"type": "PlatfromRotateClamp"}])
    m.block("DiscEdgeB", [0, -0.5, z + 15], [WIDTH, 1, 2])
    m.block("SweeperFloor", [0, -0.5, z + 24], [WIDTH, 1, 16])
    rails(m, "Sweeper", z + 16, z + 32)
    m.block("SweeperHub", [0, 0.6, z + 24], [1.2, 1.2, 1.2], STONE, parent="Obstacles")
    m.knocker("SweeperBar", [0, 0.9, z + 24], [12, 0.6, 0.6], [1, 1.3, 2], body=KINEMATIC, tag="PusherNormal",
              components=[{"type": "PlatformMover"}, {"type": "PlatformRotate", "rotaion": [0, 1.6, 0], "speed": 1},
                          {"type": "ObstaclePusher"}],
              activator={"type": "PuppetActivator", "unpin": 12, "force": 1.5})
    m.point(0, z + 1.5)
    m.point(0, z + 3.5, jump=True)
    m.point(0, z + 13.5, jump=True)
    m.point(-5, z + 20)
    m.point(-5, z + 28, jump=True)
    return z + 32


def belts(m, z, speed=3.0):
    """Three conveyor belts running against the course (toward -z), side by side."""
    for k, x in enumerate((-4.5, 0, 4.5)):
        belt = {"type": "LevelManagers.ConveyorBelt", "speed": speed * (1 + 0.2 * k)}
        oid = m.block(f"Belt{k}", [x, -0.5, z + 12], [4.5, 1, 24], BELT, parent="Obstacles", body=KINEMATIC,
                      texture="builtin/stripes", components=[belt])
        belt["_rend"] = oid
    m.point(-4.5, z + 12)
    m.point(-4.5, z + 23)
    return z + 24


def pendulums(m, z, count=3):
    """Hammers swinging along the course over a floor; a hammer knocks players over."""
    length = 6 * count + 4
    m.block("PendulumFloor", [0, -0.5, z + length / 2], [WIDTH, 1, length])
    rails(m, "Pendulum", z, z + length)
    for k in range(count):
        pz = z + 4 + 6 * k
        pivot = m.add(f"PendulumPivot{k}", parent="Obstacles", position=[(-3, 3, 0)[k % 3], 7, pz],
                      components=[{"type": "LevelManagers.PendulumOscilation", "_amplitude": 50,
                                   "_frequency": 1.6 + 0.3 * k, "useSin": k % 2 == 0}])
        m.block(f"PendulumRope{k}", [0, -2.75, 0], [0.2, 5.5, 0.2], STONE, parent=pivot)
        # High enough to pass over a player already lying in its way, low enough to meet a standing one.
        m.knocker(f"PendulumHammer{k}", [0, -5.5, 0], [3, 1.6, 1.6], [1.15, 1.1, 1.4], parent=pivot,
                  tag="PusherHight", body=KINEMATIC, activator={"type": "PuppetActivator", "unpin": 20, "force": 1.5})
        m.point(4.5 if k % 2 == 0 else -4.5, pz)
    m.point(0, z + length - 1)
    return z + length


def walls(m, z):
    """Walls that slide across the path (both state platforms) and fixed knock-over walls."""
    m.block("WallFloor", [0, -0.5, z + 15], [WIDTH, 1, 30])
    m.block("SlidingWall0", [-4, 1.25, z + 5], [5, 2.5, 1], DANGER, parent="Obstacles", body=KINEMATIC,
            tag="PusherSimple",
            components=[{"type": "a.MovingPlatform", "initialDelay": 0.5, "endDelay": 0.6, "startDelay": 0.6,
                         "_extendDuration": 1.5, "_returnDuration": 1.5, "relativeEndpoint": [8, 0, 0]},
                        {"type": "ObstaclePusher"}])
    m.block("Gate1", [0, 1.25, z + 12], [WIDTH, 2.5, 1], STONE, parent="Obstacles", body=KINEMATIC,
            components=[{"type": "LevelManagers.MovingPlatforms", "relativeEndpoint": [0, -2.6, 0],
                         "_extendDuration": 0.8, "_returnDuration": 0.8, "_initialDelay": 1, "endDelay": 2,
                         "startDelay": 1, "_shouldRepeat": True}])
    m.knocker("KnockWallL", [-4.5, 1, z + 19], [5, 2, 0.6], [1.04, 1.05, 2.2])
    m.knocker("KnockWallR", [4.5, 1, z + 23], [5, 2, 0.6], [1.04, 1.05, 2.2])
    m.block("SlidingWall1", [4, 1.25, z + 27], [5, 2.5, 1], DANGER, parent="Obstacles", body=KINEMATIC,
            tag="PusherNormal",
            components=[{"type": "a.MovingPlatform", "initialDelay": 1.2, "endDelay": 0.4, "startDelay": 0.4,
                         "_extendDuration": 1.2, "_returnDuration": 1.2, "relativeEndpoint": [-8, 0, 0]}])
    m.point(0, z + 10)
    m.point(0, z + 16)
    m.point(3, z + 20)
    m.point(-3, z + 23)
    m.point(0, z + 29)
    return z + 30


def ball_ramp(m, z, length=30, degrees=10):
    """An uphill ramp with launchers on both sides shooting balls across it: a ball crosses the path and
    rolls off the far side into the void."""
    a = math.radians(degrees)
    rise = math.sin(a) * length
    run = math.cos(a) * length
    m.block("Ramp", [0, rise / 2 - 0.5 * math.cos(a), z + run / 2], [WIDTH, 1, length], rotation=[-degrees, 0, 0])
    top = z + run
    m.block("RampTop", [0, rise - 0.5, top + 4], [WIDTH, 1, 8])
    for k, (x, along) in enumerate(((-9, 0.35), (9, 0.7))):
        zz = z + run * along
        yy = rise * along
        # The launcher's up axis points across the ramp and a little up.
        launcher = m.add(f"BallLauncher{k}", parent="Obstacles", position=[x, yy + 1.2, zz],
                         rotation=[0, 0, -70 if x < 0 else 70],
                         components=[{"type": "BallSpawner", "shootingDelay": 1.5 + 0.7 * k, "power": 30,
                                      "randomPowerMinMultiplier": 0.8, "randomPowerMaxMultiplier": 1.2}])
        m.block(f"LauncherBase{k}", [0, -0.7, 0], [1.5, 1, 1.5], STONE, parent=launcher)
        m.add(f"Launcher{k} [Projectile Parent]", parent=launcher, position=[0, 1.0, 0])
    m.point(0, z + 2)
    m.point(0, top)
    m.point(0, top + 6)
    return top + 8, rise


def sinking(m, z, y=0.0):
    """A wide raft over a short gap that drifts sideways for ever (PlatformSliding), 0.05 units a second: the
    middle of the path stays on it for over six minutes, and its far end drifts out over the void."""
    m.block("SinkEdgeA", [0, y - 0.5, z + 1], [WIDTH, 1, 2])
    # Gaps too narrow for a capsule to wedge itself in.
    m.block("DriftingRaft", [0, y - 0.25, z + 6], [40, 0.5, 7.4], MOVER, parent="Obstacles", body=KINEMATIC,
            components=[{"type": "PlatformMover"},
                        {"type": "PlatformSliding", "offsetPosition": [0.001, 0, 0]}])
    m.block("SinkEdgeB", [0, y - 0.5, z + 11], [WIDTH, 1, 2])
    m.point(0, z + 1.5, y=y)
    m.point(0, z + 6, y=y)
    m.point(0, z + 11, y=y)
    return z + 12


def finish(m, z, y=0.0):
    m.block("FinishFloor", [0, y - 0.5, z + 8], [WIDTH + 6, 1, 16])
    m.add("FinishLine", parent="Triggers", position=[0, y + 2, z + 4], scale=[WIDTH + 6, 4, 2],
          colliders=[{"shape": "box", "trigger": True}], components=[{"type": "FilishPoint"}],
          model={"primitive": "Cube", "color": [1, 1, 1, 0.35], "texture": "builtin/checker"})
    m.block("FinishArch", [0, y + 5, z + 4], [WIDTH + 6, 1, 1], MOVER)
    m.point(0, z + 8, y=y)
    return z + 16


def kill_zones(m, length, floor=-12):
    """Under the whole course and along both sides of it."""
    zc = length / 2
    m.add("KillZoneBelow", parent="Triggers", position=[0, floor, zc], scale=[160, 2, length + 80],
          colliders=[{"shape": "box", "trigger": True}], components=[{"type": "KillZone"}])
    for side, x in (("L", -40), ("R", 40)):
        m.add(f"KillZone{side}", parent="Triggers", position=[x, 0, zc], scale=[2, 60, length + 80],
              colliders=[{"shape": "box", "trigger": True}], components=[{"type": "KillZone"}])


def intro(m, length, height=0.0, seconds=6.0):
    """The fly-over: the look-at cart runs the course from the finish back to the start, the camera cart
    follows above and behind; both end exactly at 1. The intro's camera is the main one while it plays (it
    outranks the match's orbit camera) and keeps the look-at cart in view."""
    m.add("Intro", active=False, components=[{"type": "CinematicIntro", "dollyTarget": "IntroTargetCart",
                                              "dollyCamera": "IntroCameraCart"}])
    m.add("IntroTargetTrack", parent="Intro", components=[{"type": "DollyPath", "waypoints": [
        [0, height + 1, length], [0, height / 2 + 1, length / 2], [0, 1, 8]]}])
    m.add("IntroCameraTrack", parent="Intro", components=[{"type": "DollyPath", "waypoints": [
        [18, height + 14, length + 12], [-16, height / 2 + 12, length / 2], [0, 8, -10]]}])
    m.add("IntroTargetCart", parent="Intro",
          components=[{"type": "DollyCart", "path": "IntroTargetTrack", "speed": 1 / seconds}])
    cam = m.add("IntroCameraCart", parent="Intro",
                components=[{"type": "DollyCart", "path": "IntroCameraTrack", "speed": 1 / seconds}])
    m.add("IntroCamera", parent=cam, tag="MainCamera",
          components=[{"type": "Camera", "fieldOfView": 55, "depth": 1},
                      {"type": "LookAt", "target": "IntroTargetCart"}])


def race(name, order, belt_speed=3.0, mover_speed=0.35):
    m = Map(name)
    roots(m)
    z = start(m, 0)
    y = 0.0
    for k, section in enumerate(order):
        if section == "ramp":
            z, y = ball_ramp(m, z)
        elif section == "sinking":
            z = sinking(m, z, y)
        else:
            z = {"movers": lambda: movers_gap(m, z, mover_speed), "rotating": lambda: rotating(m, z),
                 "belts": lambda: belts(m, z, belt_speed), "pendulums": lambda: pendulums(m, z),
                 "walls": lambda: walls(m, z)}[section]()
        if k + 1 < len(order) and y == 0.0:
            z = checkpoint(m, z)
    z = finish(m, z, y)
    kill_zones(m, z)
    intro(m, z, y)
    return m


def test_map():
    # Short, with one of every obstacle kind, for the test show.
    m = Map("TestMap")
    roots(m)
    z = start(m, 0)
    z = movers_gap(m, z, 0.5)
    z = checkpoint(m, z)
    z = belts(m, z, 2)
    z = walls(m, z)
    z = rotating(m, z)
    z = pendulums(m, z, 1)
    z, y = ball_ramp(m, z, 12, 8)
    z = sinking(m, z, y)
    z = finish(m, z, y)
    kill_zones(m, z)
    intro(m, z, y, seconds=3)
    return m


def short_test_map():
    """For the end-to-end tests: a straight run of about 25 units from the grid to the finish, one
    checkpoint, a kill zone below, no intro (the map reports its end after a second)."""
    m = Map("ShortTestMap")
    roots(m)
    z = start(m, 0, intro=False)
    m.block("ShortRun", [0, -0.5, z + 4], [WIDTH, 1, 8])
    m.point(0, z + 4)
    z = checkpoint(m, z + 8)
    z = finish(m, z)
    kill_zones(m, z)
    return m


def arena(name, sweepers, launchers, extra=None):
    """A round-ish arena of floor tiles over the void for the shows where falling decides."""
    m = Map(name)
    roots(m)
    start(m, -30)
    m.block("ArenaBridge", [0, -0.5, -6], [6, 1, 8])
    for i in range(-2, 3):
        for j in range(-2, 3):
            if abs(i) + abs(j) <= 3:
                m.block(f"Tile{i + 2}{j + 2}", [i * 6.2, -0.5, 8 + j * 6.2], [6, 1, 6])
    for k, speed in enumerate(sweepers):
        m.knocker(f"ArenaSweeper{k}", [0, 0.5 + 1.2 * k, 8], [30, 0.6, 0.8], [1, 1.6, 1.8], body=KINEMATIC,
                  tag="PusherNormal",
                  components=[{"type": "PlatformMover"},
                              {"type": "PlatformRotate", "rotaion": [0, speed, 0], "speed": 0.3}])
    for k in range(launchers):
        ang = k * 2 * math.pi / max(launchers, 1)
        x, zz = 20 * math.sin(ang), 8 + 20 * math.cos(ang)
        yaw = math.degrees(math.atan2(-x, 8 - zz))
        launcher = m.add(f"ArenaLauncher{k}", parent="Obstacles", position=[x, 3, zz], rotation=[70, yaw, 0],
                         components=[{"type": "BallSpawner", "shootingDelay": 2 + k * 0.5, "power": 25,
                                      "randomPowerMinMultiplier": 0.8, "randomPowerMaxMultiplier": 1.3}])
        m.block(f"ArenaLauncherBase{k}", [0, -0.6, 0], [1.5, 1, 1.5], STONE, parent=launcher)
        m.add(f"ArenaLauncher{k} [Projectile Parent]", parent=launcher, position=[0, 1.2, 0])
    if extra:
        extra(m)
    kill_zones(m, 60)
    intro(m, 30, 0, seconds=4)
    return m


def plaza():
    """A place to hang around: a few of the toys, a soft respawn, no goal."""
    m = Map("PlazaMap")
    roots(m)
    start(m, -10)
    m.block("PlazaFloor", [0, -0.5, 25], [50, 1, 50])
    m.block("Fountain", [0, 0.5, 25], [4, 1, 4], STONE)
    m.block("PlazaBelt", [-15, 0.01, 25], [4, 0.5, 20], BELT, parent="Obstacles", body=KINEMATIC,
            texture="builtin/stripes",
            components=[{"type": "LevelManagers.ConveyorBelt", "speed": 2, "_rend": "PlazaBelt"}])
    m.block("PlazaCarousel", [15, 0, 25], [8, 0.5, 8], MOVER, parent="Obstacles", body=KINEMATIC,
            components=[{"type": "PlatformMover"}, {"type": "MoverTestDemo", "rotaion": [0, 25, 0]}])
    m.block("PlazaDrifter", [0, -0.2, 44], [4, 0.4, 4], MOVER, parent="Obstacles",
            components=[{"type": "Movement", "movementVector": [0.05, 0, 0]}])
    m.add("ShapeDropper", parent="Obstacles", components=[{"type": "LevelManagers.Test", "_target": "Fountain"}])
    kill_zones(m, 60)
    intro(m, 40, 0, seconds=3)
    return m


def bots_map():
    """Waypoint bots on a navigation mesh baked from the static floor and walls: two collections (x <= 0,
    x > 0) of two paths each."""
    m = Map("BotsMap")
    m.add("Level", components=[{"type": "NavMeshSurface", "collectChildrenOnly": True}])
    m.block("BotsFloor", [0, -0.5, 0], [40, 1, 40], parent="Level")
    m.block("BotsWallA", [-6, 1, 2], [1, 2, 14], STONE, parent="Level")
    m.block("BotsWallB", [6, 1, -2], [1, 2, 14], STONE, parent="Level")
    m.add("BotCamera", tag="MainCamera", position=[0, 30, -25], rotation=[50, 0, 0],
          components=[{"type": "Camera"}])
    paths = {}
    layouts = {
        (0, 0): [(-10, -8), (-14, 4), (-10, 14)],
        (0, 1): [(-3, -8), (-3, 6), (-12, 16)],
        (1, 0): [(10, 8), (14, -4), (10, -14)],
        (1, 1): [(3, 8), (3, -6), (12, -16)],
    }
    for (c, p), points in layouts.items():
        ids = []
        for k, (x, z) in enumerate(points):
            ids.append(m.add(f"Waypoint{c}{p}{k}", parent="Level", position=[x, 1, z],
                             colliders=[{"shape": "box", "size": [1.5, 2, 1.5], "trigger": True}],
                             components=[{"type": "AI.BotNavigationWaypoint"}]))
        paths[(c, p)] = m.add(f"Path{c}{p}", components=[{"type": "AI.BotNavigationWaypoints", "points": ids}])
    cols = [m.add(f"PathCollection{c}", components=[{"type": "AI.BotNavigationPathCollection",
                                                     "BotNavigationPaths": [paths[(c, 0)], paths[(c, 1)]]}])
            for c in (0, 1)]
    m.add("BotNavigation", components=[{"type": "AI.BotNavigationData", "PathCollections": cols}])
    for k, (x, z) in enumerate([(-8, -14), (-4, -14), (8, 14), (4, 14)]):
        m.add(f"Bot{k}", tag="Bot", position=[x, 0, z],
              colliders=[{"shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}],
              model={"primitive": "Capsule", "color": [0.4, 0.5, 0.95]},
              components=[{"type": "NavMeshAgent", "speed": 4, "acceleration": 12},
                          {"type": "AIController", "_camera": "BotCamera"}])
    m.add("Target", position=[0, 0, 0], components=[{"type": "TargetPoint", "id": 1}])
    return m


def main():
    maps = [
        race("RaceMap1", ["movers", "rotating", "belts", "pendulums", "walls", "movers", "pendulums", "belts",
                          "rotating", "ramp", "sinking"]),
        race("RaceMap2", ["walls", "belts", "movers", "pendulums", "rotating", "walls", "belts", "movers",
                          "pendulums", "ramp", "sinking"], belt_speed=3.5, mover_speed=0.3),
        race("RaceMap3", ["rotating", "pendulums", "movers", "walls", "belts", "rotating", "movers", "belts",
                          "ramp", "sinking"], belt_speed=4, mover_speed=0.4),
        test_map(),
        short_test_map(),
        arena("EliminationMap", [1.2, -1.6], 2),
        arena("SurvivalMap", [1.8], 4),
        plaza(),
        bots_map(),
    ]
    for m in maps:
        # The autopilot's routes: the race maps and the test map.
        if not (m.name.startswith("RaceMap") or m.name in ("TestMap", "ShortTestMap")):
            m.route = []
        m.write()


if __name__ == "__main__":
    main()
