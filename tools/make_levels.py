#!/usr/bin/env python3
"""Makes new level files under data/levels/ from the compact layouts below.

Each layout names the pitch length, the sky, and where the team-mates, opponents,
walls, patrols, charge pick-ups and kill-on-fly fences stand. The level files are the
source of the levels: they are edited in the level editor (`dravik --edit N`), which
saves them in its own stable form. So this tool only writes the layouts whose file does
not exist yet, a first draft to open in the editor; it leaves every existing file alone
unless asked with --overwrite NAME (which throws that level's edits away). After it
wrote a file, `dravik --resave-levels` puts it in the editor's form.

Usage: tools/make_levels.py [--overwrite NAME]... [DATA_DIR]   (default: data/ beside this tool)
"""
import json
import os
import sys

PITCH_HALF_WIDTH = 6.0
STRIPE = 5.0

# The grass of the pitch in two clearly different mowing stripes, the darker verge
# outside the side lines, and the field around the ground.
STRIPE_LIGHT = "#4CAF50"
STRIPE_DARK = "#3B8F3F"
VERGE = "#2F7A34"
FIELD = "#5E8F3A"
STAND_STEP = ("#CFD8DC", "#B0BEC5", "#90A4AE")
STAND_SEATS = ("#1E88E5", "#E53935")
HEDGE = "#2E6B30"
# How far the field reaches around the pitch: past the edge of every view the game has.
FIELD_MARGIN = 120.0


def vec(*v):
    return [round(float(x), 4) for x in v]


def mesh(mesh_kind, color, **extra):
    c = {"type": "MeshRenderer", "mesh": mesh_kind, "color": color}
    c.update(extra)
    return c


def box_object(name, position, size, color, layer=None, collider=True, visible=True, extra=None):
    comps = []
    if visible:
        comps.append(mesh("Box", color))
    if collider:
        comps.append({"type": "BoxCollider", "size": vec(1, 1, 1)})
    o = {"name": name, "position": vec(*position), "scale": vec(*size), "components": comps}
    if layer:
        o["layer"] = layer
    if extra:
        o.update(extra)
    return o


def particles(name, color, position=(0, 0, 0), **fields):
    ps = {"type": "ParticleSystem", "startColor": color, "endColor": color[:7] + "00"}
    ps.update(fields)
    return {"name": name, "position": vec(*position), "components": [ps]}


def pitch(length):
    """Floor, stripes, lines and the borders around the pitch."""
    w = PITCH_HALF_WIDTH
    objs = []
    floor_len = length + 30
    objs.append({"name": "Floor", "position": vec(0, -0.5, floor_len / 2 - 10), "scale": vec(2 * w + 8, 1, floor_len),
                 "components": [{"type": "BoxCollider", "size": vec(1, 1, 1)}]})
    stripes = []
    z = -10.0
    i = 0
    while z < length + 20:
        color = STRIPE_LIGHT if i % 2 == 0 else STRIPE_DARK
        stripes.append({"name": "Stripe %d" % i, "position": vec(0, 0, z + STRIPE / 2), "scale": vec(2 * w, 1, STRIPE),
                        "components": [mesh("Plane", color, lit=True)]})
        z += STRIPE
        i += 1
    # Grass beyond the side lines.
    for side, x in (("L", -w - 4), ("R", w + 4)):
        stripes.append({"name": "Verge " + side, "position": vec(x, -0.01, (length + 10) / 2),
                        "scale": vec(8, 1, length + 40), "components": [mesh("Plane", VERGE)]})
    objs.append({"name": "Stripes", "children": stripes})
    objs.append(surroundings(length))
    lines = []
    for side, x in (("L", -w + 0.1), ("R", w - 0.1)):
        lines.append({"name": "Side Line " + side, "position": vec(x, 0.01, (length + 10) / 2 - 5),
                      "scale": vec(0.15, 1, length + 10), "components": [mesh("Plane", "#FFFFFF", lit=False)]})
    lines.append({"name": "Half Line", "position": vec(0, 0.01, length / 2), "scale": vec(2 * w, 1, 0.15),
                  "components": [mesh("Plane", "#FFFFFF", lit=False)]})
    objs.append({"name": "Lines", "children": lines})
    borders = [
        box_object("Wall L", (-w - 0.3, 0.4, (length + 10) / 2 - 5), (0.6, 0.8, length + 14), "#ECEFF1", "Border"),
        box_object("Wall R", (w + 0.3, 0.4, (length + 10) / 2 - 5), (0.6, 0.8, length + 14), "#ECEFF1", "Border"),
        box_object("Wall Back", (0, 0.4, -5.3), (2 * w + 1.2, 0.8, 0.6), "#ECEFF1", "Border"),
        # Behind the goal: a missed shot that reaches the end fence fails the level.
        box_object("Fence End", (0, 0.6, length + 6.3), (2 * w + 1.2, 1.2, 0.6), "#FF7043", "Border Kill On Fly"),
    ]
    objs.append({"name": "Borders", "children": borders})
    return objs


def stand(name, center, length, along_x, facing):
    """Three low steps of terraces with a row of seats on top, `length` long, rising away
    from the pitch (`facing` is the direction towards the pitch along the stand's depth)."""
    steps = []
    for k in range(3):
        depth_off = -facing * (0.9 + 1.2 * k)
        height = 0.5 + 0.5 * k
        size = vec(length, height, 1.2) if along_x else vec(1.2, height, length)
        at = (center[0], height / 2, center[1] + depth_off) if along_x else (center[0] + depth_off, height / 2, center[1])
        steps.append({"name": "Step %d" % (k + 1), "position": vec(*at), "scale": size,
                      "components": [mesh("Box", STAND_STEP[k])]})
    seats_off = -facing * (0.9 + 1.2 * 2)
    seat_size = vec(length - 0.6, 0.25, 0.7) if along_x else vec(0.7, 0.25, length - 0.6)
    at = (center[0], 1.6, center[1] + seats_off) if along_x else (center[0] + seats_off, 1.6, center[1])
    steps.append({"name": "Seats", "position": vec(*at), "scale": seat_size,
                  "components": [mesh("Box", STAND_SEATS[0 if facing > 0 else 1])]})
    return {"name": name, "children": steps}


def surroundings(length):
    """What lies beyond the pitch: a field to the horizon, low stands along both sides and
    behind each end, and hedges closing the corners. Only looks: nothing here collides."""
    w = PITCH_HALF_WIDTH
    objs = []
    span_z = length + 2 * FIELD_MARGIN
    objs.append({"name": "Field", "position": vec(0, -0.03, length / 2), "scale": vec(2 * FIELD_MARGIN, 1, span_z),
                 "components": [mesh("Plane", FIELD)]})
    side_len = length + 24
    mid = length / 2
    objs.append(stand("Stand L", (-w - 7.5, mid), side_len, False, 1))
    objs.append(stand("Stand R", (w + 7.5, mid), side_len, False, -1))
    objs.append(stand("Stand Goal End", (0, length + 22), 2 * w + 8, True, -1))
    objs.append(stand("Stand Start End", (0, -14), 2 * w + 8, True, 1))
    hedges = []
    for side, x in (("L", -w - 12), ("R", w + 12)):
        hedges.append({"name": "Hedge " + side, "position": vec(x, 0.6, mid), "scale": vec(1.4, 1.2, length + 60),
                       "components": [mesh("Box", HEDGE)]})
    for end, z in (("Goal", length + 27), ("Start", -19)):
        hedges.append({"name": "Hedge " + end, "position": vec(0, 0.6, z), "scale": vec(2 * w + 25.4, 1.2, 1.4),
                       "components": [mesh("Box", HEDGE)]})
    objs.append({"name": "Hedges", "children": hedges})
    return {"name": "Surroundings", "children": objs}


def player(index, x, z, first=False, yaw=0):
    name = "Player %d" % index
    p = "Level/" + name
    dot_curve = {"keys": [[0, 0.32], [1, 0.14]]}
    return {
        "name": name, "position": vec(x, 0, z), "rotation": vec(0, yaw, 0), "layer": "Player",
        "template": "characters/player.json",
        "components": [
            {"type": "RigidBody", "mass": 70, "isKinematic": True, "useGravity": False,
             "freezeRotationX": True, "freezeRotationZ": True},
            {"type": "CapsuleCollider", "center": vec(0, 0.9, 0), "radius": 0.35, "height": 1.8},
            {"type": "MonoTrajectoryMarker", "step": 0.05, "markerObjecteTemplate": p + "/Dot",
             "curveIndicatorSize": dot_curve},
            {"type": "MonoPlayerController", "arrowDirection": p + "/Arrow", "ballCapturePoint": p + "/Ball Point",
             "rigidbody": p, "trajectoryMarkerController": p, "passingZoneView": p + "/Passing Zone",
             "animationPlayer": p + "/Rig", "isFirstOnStart": first},
        ],
        "children": [
            {"name": "Pass Trigger", "layer": "Trigger",
             "components": [{"type": "SphereCollider", "center": vec(0, 0.9, 0), "radius": 2.5, "isTrigger": True}]},
            {"name": "Ball Point", "position": vec(0, 0.3, 0.6)},
            {"name": "Arrow", "children": [
                {"name": "Arrow Shaft", "position": vec(0, 0.03, 1.1), "scale": vec(0.18, 0.02, 0.9),
                 "components": [mesh("Box", "#FFEB3B", lit=False)]},
                {"name": "Arrow Head", "position": vec(0, 0.03, 1.7), "rotation": vec(0, 45, 0),
                 "scale": vec(0.36, 0.02, 0.36), "components": [mesh("Box", "#FFEB3B", lit=False)]}]},
            {"name": "Passing Zone", "position": vec(0, 0.02, 0), "scale": vec(5, 0.01, 5),
             "components": [mesh("Cylinder", "#FFE25A48", lit=False, transparent=True)]},
            {"name": "Dot", "scale": vec(0.25, 0.25, 0.25),
             "components": [mesh("Sphere", "#FFFFFF", lit=False, sortingOrder=1)]},
        ],
    }


def enemy(index, x, z, radius=7.0, speed=1.0, wall=False, yaw=180, patrol=None):
    name = "Enemy %d" % index
    return enemy_at("Level/" + name, name, x, z, radius, speed, yaw)


def enemy_at(path, name, x, z, radius=7.0, speed=1.0, yaw=180):
    return {
        "name": name, "position": vec(x, 0, z), "rotation": vec(0, yaw, 0), "layer": "Enemy",
        "template": "characters/enemy.json",
        "components": [
            {"type": "RigidBody", "mass": 70, "isKinematic": True, "useGravity": False,
             "freezeRotationX": True, "freezeRotationZ": True},
            {"type": "CapsuleCollider", "center": vec(0, 0.9, 0), "radius": 0.35, "height": 1.8},
            {"type": "Ragdoll"},
            {"type": "MonoEnemyController", "rigidbody": path, "ragdoll": path, "animationPlayer": path + "/Rig",
             "activateRadius": radius, "speedMultiplier": speed},
        ],
    }


def wall(index, x, z, count):
    name = "Wall %d" % index
    members = []
    for i in range(count):
        ex = x + (i - (count - 1) / 2.0) * 0.9
        members.append(enemy_at("Level/%s/Wall Enemy %d" % (name, i + 1), "Wall Enemy %d" % (i + 1), ex - x, 0,
                                radius=0.0))
    return {"name": name, "position": vec(x, 0, z), "components": [{"type": "MonoWall"}], "children": members}


def pickup(index, x, z):
    name = "Charge %d" % index
    return {
        "name": name, "position": vec(x, 0.6, z), "layer": "Trigger",
        "components": [
            {"type": "SphereCollider", "radius": 0.8, "isTrigger": True},
            mesh("Sphere", "#FFD54F", emissive=0.8),
            {"type": "MonoItemBallCharge", "particlesOnTake": "Level/%s/Burst" % name},
        ],
        "children": [particles("Burst", "#FFE082FF", playOnEnable=False, looping=False, emissionRate=0,
                               bursts=[{"time": 0, "count": 30}], lifetime=[0.3, 0.7], startSpeed=[2, 5])],
    }


def patrol(index, z, x_from, x_to, speed=2.0, wait=1.0, offset=0.0):
    """An opponent walking back and forth across the pitch at `z`, between x_from and x_to.

    Keep speed * 0.02 below the 0.05 end window (speed under 2.5), so that it stops at
    every end instead of sliding past one now and then.
    """
    name = "Patrol %d" % index
    path = "Level/" + name
    member = path + "/Patrol Enemy"
    a, b = float(x_from), float(x_to)
    points = [vec(a + (b - a) * t, 0, 0) for t in (0, 1 / 3.0, 2 / 3.0, 1)]
    guard = enemy_at(member, "Patrol Enemy", a, 0, radius=0.0, yaw=90 if b > a else -90)
    guard["components"].append({
        "type": "MonoPathFollower", "enemyController": member, "pathSource": path,
        "animOnStart": "run", "animOnWait": "wait", "animOnStartOfPath": "run", "animOnEndOfPath": "run",
        "waitOnEndOfPath": wait, "speed": speed, "startOffset": offset, "endOfPathMode": "Reverse"})
    return {"name": name, "position": vec(0, 0, z), "components": [{"type": "BezierPath", "points": points}],
            "children": [guard]}


def ball_watch():
    """An empty object kept on the ball after every frame: level objects that follow the
    ball (a goalkeeper) watch it, since a level file can only name its own objects."""
    return {"name": "Ball Watch", "components": [{"type": "MonoAttachToBall"}]}


def keeper(index, length, follow, before=1.2):
    """A goalkeeper on the goal line: an opponent that stands (it never runs) and slides
    sideways by `follow` times every sideways move of the ball (below 1, so a pass bent
    wide enough beats it). It intercepts like any opponent; a charged shot knocks it down."""
    name = "Keeper %d" % index
    path = "Level/" + name
    guard = enemy_at(path + "/Keeper Enemy", "Keeper Enemy", 0, 0, radius=0.0)
    return {"name": name, "position": vec(0, 0, length - before), "components": [
        {"type": "TransformConstraint", "target": "Level/Ball Watch", "constraints": [
            {"fromTargetValue": "PositionX", "toOwnerValue": "PositionX", "multiplier": follow}]}],
        "children": [guard]}


def fence(index, x, z, width):
    return box_object("Fence %d" % index, (x, 0.5, z), (width, 1.0, 0.4), "#FF7043", "Border Kill On Fly")


# The win camera circles the goal from above the crossbar, high enough that the lower
# edge of its view always meets the ground (an orthographic view from lower down would
# look under the world), and wide enough for the whole goal and its confetti.
WIN_CAM_HEIGHT = 10
WIN_CAM_HALF_WIDTH = 4.2


def gates(length):
    p = "Level/Gates"
    return {
        "name": "Gates", "position": vec(0, 0, length), "layer": "Trigger",
        "components": [
            {"type": "BoxCollider", "center": vec(0, 1.2, 1.2), "size": vec(5.2, 2.4, 1.6), "isTrigger": True},
            {"type": "MonoGatesController", "targetPoint": p + "/Target Point", "vc_OnWin": p + "/Win Camera",
             "maxTargetPointXOffset": 1.6, "maxTargetPointYOffset": 1.0, "particlesDelay": 0.35,
             "particlesOnWin": [p + "/Confetti L", p + "/Confetti R"]},
        ],
        "children": [
            {"name": "Frame", "position": vec(0, 0, 1.5), "scale": vec(6, 2.6, 1.6),
             "components": [mesh("GoalFrame", "#FFFFFF")]},
            # The net holds the ball after a goal; it touches nothing but the ball (and a
            # ball in flight is moved, not pushed, so the net changes no shot).
            {"name": "Net", "children": [
                box_object("Net Back", (0, 1.3, 2.4), (6.2, 2.6, 0.3), None, "Net", visible=False),
                box_object("Net L", (-3.15, 1.3, 1.9), (0.3, 2.6, 1.3), None, "Net", visible=False),
                box_object("Net R", (3.15, 1.3, 1.9), (0.3, 2.6, 1.3), None, "Net", visible=False),
                box_object("Net Top", (0, 2.75, 1.9), (6.2, 0.3, 1.3), None, "Net", visible=False),
                # A low sill on the goal line, under every shot, that a ball rolling back
                # out of the net stops against.
                box_object("Net Sill", (0, 0.08, 1.45), (6.0, 0.16, 0.1), None, "Net", visible=False)]},
            {"name": "Zone", "position": vec(0, 1, -7), "layer": "Trigger",
             "components": [{"type": "BoxCollider", "size": vec(12, 2, 6), "isTrigger": True}]},
            {"name": "Target Point", "position": vec(0, 0.6, 1.6)},
            {"name": "Win Camera", "active": False, "components": [
                {"type": "VirtualCamera", "priority": 100, "follow": p, "lookAt": p + "/Target Point",
                 "body": "Orbital", "orbital": {"offset": vec(0, WIN_CAM_HEIGHT, -10), "speed": 25},
                 "lens": {"orthographicSize": 6, "minHalfWidth": WIN_CAM_HALF_WIDTH}}]},
            particles("Confetti L", "#FFEB3BFF", (-3, 2.6, 1.5), playOnEnable=False, looping=False, emissionRate=0,
                      bursts=[{"time": 0, "count": 60}], lifetime=[0.8, 1.6], startSpeed=[4, 8], gravity=[0, -4, 0]),
            particles("Confetti R", "#4FC3F7FF", (3, 2.6, 1.5), playOnEnable=False, looping=False, emissionRate=0,
                      bursts=[{"time": 0, "count": 60}], lifetime=[0.8, 1.6], startSpeed=[4, 8], gravity=[0, -4, 0]),
        ],
    }


def build_level(layout):
    length = layout["length"]
    children = pitch(length)
    for i, (x, z) in enumerate(layout["players"]):
        children.append(player(i + 1, x, z, first=(i == 0)))
    for i, e in enumerate(layout.get("enemies", [])):
        x, z = e[0], e[1]
        radius = e[2] if len(e) > 2 else 7.0
        speed = e[3] if len(e) > 3 else 1.0
        children.append(enemy(i + 1, x, z, radius, speed))
    for i, (x, z, count) in enumerate(layout.get("walls", [])):
        children.append(wall(i + 1, x, z, count))
    for i, (x, z) in enumerate(layout.get("pickups", [])):
        children.append(pickup(i + 1, x, z))
    for i, p in enumerate(layout.get("patrols", [])):
        children.append(patrol(i + 1, *p))
    for i, (x, z, width) in enumerate(layout.get("fences", [])):
        children.append(fence(i + 1, x, z, width))
    # keepers: the share of the ball's sideways moves each one follows
    if layout.get("keepers"):
        children.append(ball_watch())
    for i, follow in enumerate(layout.get("keepers", [])):
        children.append(keeper(i + 1, length, follow))
    children.append(gates(length))
    # A level with "tutorial" teaches the two gestures (the hints panel is in the game scene).
    if layout.get("tutorial"):
        children.append({"name": "Tutorial", "components": [{"type": "MonoTutorial"}]})
    return {"objects": [{"name": "Level", "children": children}]}


# The levels, in order of rising difficulty. Positions are (x, z) in world units; the
# pitch runs along +z from 0 to `length`, 12 units wide.
LAYOUTS = [
    {"name": "level_01", "sky": "skies/day.json", "length": 40,
     "players": [(0, 0), (-2, 13), (2, 26)],
     "tutorial": True},
    {"name": "level_02", "sky": "skies/mint.json", "length": 52,
     "players": [(0, 0), (3, 12), (-3, 24), (1, 37)],
     "fences": [(4, 30, 3)]},
    {"name": "level_03", "sky": "skies/dusk.json", "length": 56,
     "players": [(0, 0), (-3, 13), (3, 27), (0, 41)],
     "enemies": [(1, 20, 6.0)]},
    # A charge on the first run and a wall beside the third pass: the charged first pass
    # flies safely, and a bold player may bend a charged pass into the wall for score.
    {"name": "level_04", "sky": "skies/day.json", "length": 60,
     "players": [(0, 0), (-3, 13), (3, 27), (0, 42)],
     "pickups": [(0, 5), (-1, 30)],
     "walls": [(-3.5, 35, 3)],
     "enemies": [(4, 48, 5.0)]},
    # Two opponents sweep across the pitch: time the runs to slip past them.
    # patrols: (z, x_from, x_to, speed, wait, offset along the path)
    {"name": "level_05", "sky": "skies/mint.json", "length": 60,
     "players": [(0, 0), (3, 14), (-3, 28), (0, 44)],
     "patrols": [(21, -5, 5, 2.0, 1.0, 0.0), (36, 5, -5, 2.0, 0.5, 4.0)],
     "pickups": [(2, 18)]},
    # From here on every level mixes what came before, under a sky of its own.
    {"name": "level_06", "sky": "skies/dawn.json", "length": 58,
     "players": [(0, 0), (2, 13), (-2, 27), (2, 42)],
     "enemies": [(-1, 20, 5.0), (3, 35, 5.0)],
     "pickups": [(1, 6)],
     "fences": [(-4, 33, 3)]},
    {"name": "level_07", "sky": "skies/sunset.json", "length": 62,
     "players": [(0, 0), (-3, 13), (3, 26), (-2, 40), (1, 51)],
     "enemies": [(-3, 33, 6.0)],
     "walls": [(0, 20, 3)],
     "pickups": [(-2, 7)],
     "fences": [(4, 44, 2)]},
    # Quicker chasers, and a patrol sweeping in front of the goal for the last shot.
    {"name": "level_08", "sky": "skies/storm.json", "length": 60,
     "players": [(0, 0), (3, 12), (-3, 25), (0, 39)],
     "enemies": [(0, 18, 6.0, 1.1), (-1, 31, 6.0, 1.1), (1, 57, 3.0)],
     "patrols": [(51, -5, 5, 2.0, 0.8, 0.0)],
     "pickups": [(1, 44)],
     "fences": [(4, 22, 3), (-4, 46, 3)]},
    {"name": "level_09", "sky": "skies/night.json", "length": 66,
     "players": [(0, 0), (-3, 12), (3, 24), (-3, 37), (2, 50)],
     "enemies": [(2, 16, 6.0, 1.2), (-1, 30, 6.0, 1.2), (3, 43, 6.0, 1.2)],
     "walls": [(0, 63, 4)],
     "pickups": [(0, 55)],
     "fences": [(-4, 20, 2)]},
    # A patrol across the very first run, then chasers all the way.
    {"name": "level_10", "sky": "skies/ember.json", "length": 70,
     "players": [(0, 0), (3, 13), (-3, 26), (3, 40), (-2, 54)],
     "enemies": [(-1, 19, 7.0, 1.2), (1, 33, 7.0, 1.3), (-2, 46, 7.0, 1.3)],
     "patrols": [(6, 5, -5, 2.0, 1.0, 2.0)],
     "walls": [(2, 61, 3)],
     "pickups": [(-3, 8), (0, 58)],
     "fences": [(-4, 35, 3), (4, 49, 2)]},
    {"name": "level_11", "sky": "skies/violet.json", "length": 74,
     "players": [(0, 0), (-3, 12), (3, 25), (-3, 38), (3, 51), (0, 62)],
     "enemies": [(1, 18, 6.0, 1.1), (-1, 31, 6.0, 1.2), (1, 44, 6.0, 1.2), (-2, 57, 5.0, 1.2)],
     "walls": [(-1, 71, 5)],
     "pickups": [(2, 65)],
     "fences": [(4, 19, 2), (-4, 47, 2)]},
    # The longest pitch: everything at once, two patrols among the chasers.
    {"name": "level_12", "sky": "skies/ice.json", "length": 80,
     "players": [(0, 0), (3, 12), (-3, 24), (3, 37), (-3, 50), (2, 63)],
     "enemies": [(-1, 18, 6.0, 1.2), (1, 30, 6.0, 1.2), (-1, 43, 6.0, 1.25), (1, 56, 6.0, 1.25), (3, 78, 4.0)],
     "patrols": [(34, -5, 5, 2.2, 0.8, 0.0), (73, 5, -5, 2.2, 0.6, 3.0)],
     "walls": [(-2, 68, 3)],
     "pickups": [(0, 7), (0, 67)],
     "fences": [(-4, 28, 2), (4, 46, 2), (-4, 60, 2)]},
    # Guards in the goal mouth and a charge on the last run: the charged shot flies
    # straight through and knocks every lone guard down.
    {"name": "level_13", "sky": "skies/sunset.json", "length": 82,
     "players": [(0, 0), (3, 12), (-3, 24), (3, 37), (-3, 50), (2, 63)],
     "enemies": [(-1, 18, 6.0, 1.2), (1, 30, 6.0, 1.2), (-1, 43, 6.0, 1.25), (1, 56, 6.0, 1.25),
                 (0, 77, 0.0), (-0.8, 79.5, 0.0), (0.8, 79.5, 0.0)],
     "patrols": [(34, -5, 5, 2.2, 0.8, 0.0)],
     "walls": [(-2, 68, 3)],
     "pickups": [(0, 7), (0, 67)],
     "fences": [(4.5, 20, 1.5), (-4, 28, 2), (-4.5, 40, 1.5), (4, 46, 2), (-4, 60, 2)]},
    # The first goalkeeper: it slides with the ball, half as far. Bend the shot wide.
    {"name": "level_14", "sky": "skies/dawn.json", "length": 84,
     "players": [(0, 0), (3, 12), (-3, 24), (3, 37), (-3, 50), (2, 63)],
     "enemies": [(-1, 18, 6.0, 1.2), (1, 30, 6.0, 1.2), (-1, 43, 6.0, 1.25), (1, 56, 6.0, 1.25)],
     "patrols": [(34, -5, 5, 2.2, 0.8, 0.0)],
     "walls": [(-2, 68, 4)],
     "pickups": [(0, 7)],
     "fences": [(4.5, 20, 1.5), (-4, 28, 2), (-4.5, 40, 1.5), (4, 46, 2), (-4, 60, 2), (4, 72, 2)],
     "keepers": [0.5]},
    {"name": "level_15", "sky": "skies/storm.json", "length": 86,
     "players": [(0, 0), (3, 12), (-3, 24), (3, 37), (-3, 50), (3, 63)],
     "enemies": [(-1, 18, 6.0, 1.2), (1, 30, 6.0, 1.2), (-1, 43, 6.0, 1.25), (1, 56, 6.0, 1.25),
                 (-2, 70, 5.0, 1.2)],
     "patrols": [(34, -5, 5, 2.2, 0.8, 0.0), (70, 5, -5, 2.2, 0.6, 3.0)],
     "walls": [(-2, 66, 3)],
     "pickups": [(0, 6), (0, 67)],
     "fences": [(-4, 28, 2), (4, 46, 2), (-4, 60, 2), (4, 74, 2)]},
    # A keeper that follows closer.
    {"name": "level_16", "sky": "skies/night.json", "length": 86,
     "players": [(0, 0), (3, 12), (-3, 24), (3, 37), (-3, 50), (3, 63)],
     "enemies": [(-1, 18, 6.0, 1.2), (1, 30, 6.0, 1.2), (-1, 43, 6.0, 1.25), (1, 56, 6.0, 1.25),
                 (-2, 70, 5.0, 1.2)],
     "patrols": [(34, -5, 5, 2.2, 0.8, 0.0), (70, 5, -5, 2.2, 0.6, 3.0)],
     "walls": [(-2, 66, 3)],
     "pickups": [(0, 6)],
     "fences": [(-4, 28, 2), (4, 46, 2), (-4, 60, 2), (4, 74, 2)],
     "keepers": [0.6]},
    {"name": "level_17", "sky": "skies/ember.json", "length": 90,
     "players": [(0, 0), (3, 12), (-3, 24), (3, 37), (-3, 50), (3, 63), (-2, 74)],
     "enemies": [(-1, 18, 6.0, 1.2), (1, 30, 6.0, 1.2), (-1, 43, 6.0, 1.25), (1, 56, 6.0, 1.25),
                 (2, 69, 5.0, 1.0)],
     "patrols": [(21, 5, -5, 2.2, 0.8, 0.0), (34, -5, 5, 2.2, 0.8, 0.0), (80, 5, -5, 2.2, 0.6, 2.0)],
     "walls": [(-2, 66, 3)],
     "pickups": [(0, 6), (0, 78)],
     "fences": [(-4, 28, 2), (4, 46, 2), (-4, 60, 2), (4, 71, 2), (4, 84, 2)]},
    # A keeper and a patrol before it, and chasers all the way.
    {"name": "level_18", "sky": "skies/violet.json", "length": 90,
     "players": [(0, 0), (3, 12), (-3, 24), (3, 37), (-3, 50), (3, 63), (-2, 74)],
     "enemies": [(-1, 18, 6.0, 1.2), (1, 30, 6.0, 1.2), (-1, 43, 6.0, 1.25), (1, 56, 6.0, 1.25),
                 (2, 69, 5.0, 1.0)],
     "patrols": [(21, 5, -5, 2.2, 0.8, 0.0), (34, -5, 5, 2.2, 0.8, 0.0)],
     "walls": [(-2, 66, 3)],
     "pickups": [(0, 6)],
     "fences": [(-4, 28, 2), (4, 46, 2), (-4, 60, 2), (4, 71, 2), (4, 84, 2)],
     "keepers": [0.55]},
    {"name": "level_19", "sky": "skies/mint.json", "length": 94,
     "players": [(0, 0), (3, 12), (-3, 24), (3, 37), (-3, 50), (3, 63), (-3, 76)],
     "enemies": [(-1, 18, 6.0, 1.2), (1, 30, 6.0, 1.2), (-1, 43, 6.0, 1.25), (1, 56, 6.0, 1.25),
                 (2, 69, 5.0, 1.0), (1, 82, 5.0, 1.2)],
     "patrols": [(21, 5, -5, 2.2, 0.8, 0.0), (34, -5, 5, 2.2, 0.8, 0.0), (60, 5, -5, 2.2, 0.6, 2.0)],
     "walls": [(-2, 66, 3)],
     "pickups": [(0, 6)],
     "fences": [(-4, 28, 2), (4, 46, 2), (-4, 60, 2), (4, 72, 2)],
     "keepers": [0.6]},
    # The final level: the longest pitch, everything at once, the keeper that follows most.
    {"name": "level_20", "sky": "skies/ice.json", "length": 98,
     "players": [(0, 0), (-3, 12), (3, 24), (-3, 37), (3, 50), (-3, 63), (3, 76)],
     "enemies": [(1, 18, 6.0, 1.2), (-1, 30, 6.0, 1.2), (1, 43, 6.0, 1.25), (-1, 56, 6.0, 1.25),
                 (-2, 69, 5.0, 1.0), (-1, 82, 5.0, 1.25)],
     "patrols": [(21, -5, 5, 2.2, 0.8, 0.0), (34, 5, -5, 2.2, 0.8, 0.0), (60, -5, 5, 2.2, 0.6, 2.0)],
     "walls": [(2, 66, 3), (-3, 40, 3)],
     "pickups": [(0, 6)],
     "fences": [(4, 28, 2), (-4, 46, 2), (4, 60, 2), (-4, 72, 2), (4, 85, 2)],
     "keepers": [0.65]},
]


def counts_of_file(path):
    """What the difficulty figure counts, read from a level file (the source of a level
    once it exists: the editor saves it in its stable form, see docs/levels.md)."""
    with open(path, encoding="utf-8") as f:
        level = json.load(f)["objects"][0]
    n = {"length": 0.0, "passes": -1, "chase": 0.0, "chasers": 0, "guards": 0, "patrols": 0,
         "wall members": 0, "keepers": [], "pick-ups": 0, "fences": 0}
    first_z = gates_z = 0.0

    def components(o):
        return {c["type"]: c for c in o.get("components", [])}

    for o in level.get("children", []):
        c = components(o)
        z = o.get("position", [0, 0, 0])[2]
        if "MonoPlayerController" in c:
            n["passes"] += 1
            if c["MonoPlayerController"].get("isFirstOnStart"):
                first_z = z
        elif "MonoEnemyController" in c:
            e = c["MonoEnemyController"]
            if e.get("activateRadius", 7.0) > 0:
                n["chase"] += e.get("speedMultiplier", 1.0)
                n["chasers"] += 1
            else:
                n["guards"] += 1
        elif "MonoWall" in c:
            n["wall members"] += sum(1 for m in o.get("children", []) if "MonoEnemyController" in components(m))
        elif "BezierPath" in c:
            n["patrols"] += sum(1 for m in o.get("children", []) if "MonoPathFollower" in components(m))
        elif "TransformConstraint" in c:
            n["keepers"] += [k.get("multiplier", 0.0) for k in c["TransformConstraint"].get("constraints", [])]
        elif "MonoItemBallCharge" in c:
            n["pick-ups"] += 1
        elif "MonoGatesController" in c:
            gates_z = z
        elif o.get("layer") == "Border Kill On Fly":
            n["fences"] += 1
    n["length"] = gates_z - first_z
    return n


def palette():
    """One of each kind of level object, made by the same functions as the levels: the
    level editor copies these when a designer adds an object from its palette, so an
    added object is exactly what this tool would have written. The editor renames and
    places each copy; the keeper's Ball Watch is copied along when a level has none."""
    children = [
        player(1, 0, 0),
        player(2, 0, 0, first=True),
        enemy(1, 0, 0),
        wall(1, 0, 0, 3),
        pickup(1, 0, 0),
        patrol(1, 0, -3, 3),
        ball_watch(),
        keeper(1, 1.2, 0.5),
        fence(1, 0, 0, 3),
        gates(0),
    ]
    return {"objects": [{"name": "Level", "children": children}]}


def opponents(layout):
    """(chasers' summed speed factors, standing guards) of a layout's lone opponents."""
    chase, guards = 0.0, 0
    for e in layout.get("enemies", []):
        radius = e[2] if len(e) > 2 else 7.0
        speed = e[3] if len(e) > 3 else 1.0
        if radius > 0:
            chase += speed
        else:
            guards += 1
    return chase, guards


def difficulty(n):
    """One figure for how hard a level plays, so the order of levels can be checked to
    rise: a chaser counts twice its speed factor, a patrol 2, a goalkeeper 4 times its
    share of the ball's moves, a standing guard 1, a wall member, a fence and a pass 0.5
    each, and every 20 units of pitch 1."""
    return (n["length"] / 20.0 + 0.5 * n["passes"] + 2 * n["chase"] + n["guards"] + 2 * n["patrols"] +
            0.5 * n["wall members"] + 0.5 * n["fences"] + 4 * sum(n["keepers"]))


TABLE_BEGIN = "<!-- difficulty table: written by tools/make_levels.py -->"
TABLE_END = "<!-- end of difficulty table -->"


def levels_in_play_order(data):
    """The level files of the level manager's list in scenes/game.json."""
    with open(os.path.join(data, "scenes", "game.json"), encoding="utf-8") as f:
        scene = json.load(f)
    files = []

    def walk(o):
        for c in o.get("components", []):
            if c.get("type") == "LayerDefault":
                files.extend(level["levelTemplate"] for level in c.get("levels", []))
        for child in o.get("children", []):
            walk(child)

    for o in scene["objects"]:
        walk(o)
    return files


def difficulty_table(data, files):
    rows = ["| level | pitch | passes | chasers | guards | patrols | wall members | keepers | pick-ups | fences"
            " | difficulty |", "|---|---|---|---|---|---|---|---|---|---|---|"]
    for i, rel in enumerate(files):
        n = counts_of_file(os.path.join(data, rel))
        keepers = ", ".join("%.2f" % k for k in n["keepers"]) or "-"
        name = os.path.splitext(os.path.basename(rel))[0]
        rows.append("| %d `%s` | %d | %d | %d | %d | %d | %d | %s | %d | %d | %.1f |" % (
            i + 1, name, round(n["length"]), n["passes"], n["chasers"], n["guards"], n["patrols"],
            n["wall members"], keepers, n["pick-ups"], n["fences"], difficulty(n)))
    return "\n".join(rows)


def write_table(docs_path, table):
    with open(docs_path, encoding="utf-8") as f:
        text = f.read()
    a, b = text.index(TABLE_BEGIN), text.index(TABLE_END)
    text = text[:a + len(TABLE_BEGIN)] + "\n" + table + "\n" + text[b:]
    with open(docs_path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    args = sys.argv[1:]
    overwrite = set()
    while "--overwrite" in args:
        i = args.index("--overwrite")
        if i + 1 >= len(args):
            sys.exit("make_levels: --overwrite needs a level name such as level_05")
        overwrite.add(args[i + 1])
        del args[i:i + 2]
    unknown = overwrite - {layout["name"] for layout in LAYOUTS}
    if unknown:
        sys.exit("make_levels: --overwrite %s: no layout of that name" % ", ".join(sorted(unknown)))
    data = args[0] if args else os.path.join(here, "..", "data")
    out_dir = os.path.join(data, "levels")
    os.makedirs(out_dir, exist_ok=True)
    written = []
    for layout in LAYOUTS:
        path = os.path.join(out_dir, layout["name"] + ".json")
        if os.path.exists(path) and layout["name"] not in overwrite:
            continue
        with open(path, "w", encoding="utf-8") as f:
            json.dump(build_level(layout), f, indent=1)
            f.write("\n")
        written.append(path)
    # The order of play is the level manager's "levels" list in scenes/game.json.
    kept = len(LAYOUTS) - len(written)
    print("wrote %d new level files to %s, kept %d that exist (the editor's files are the source)"
          % (len(written), out_dir, kept))
    if written:
        print("next: dravik --resave-levels (or open and save each in dravik --edit N)")
    # The figures come from the files, edits included, in the order of play.
    files = [f for f in levels_in_play_order(data) if os.path.exists(os.path.join(data, f))]
    figures = [difficulty(counts_of_file(os.path.join(data, f))) for f in files]


    editor_dir = os.path.join(data, "editor")
    os.makedirs(editor_dir, exist_ok=True)
    with open(os.path.join(editor_dir, "palette.json"), "w", encoding="utf-8") as f:
        json.dump(palette(), f, indent=1)
        f.write("\n")
    print("wrote the editor's palette to " + os.path.join(editor_dir, "palette.json"))
    figures = [difficulty(layout) for layout in LAYOUTS]
    for i in range(1, len(figures)):
        if figures[i] <= figures[i - 1]:
            sys.exit("make_levels: %s (difficulty %.1f) is not harder than %s (%.1f); the levels must rise"
                     % (files[i], figures[i], files[i - 1], figures[i - 1]))
    docs = os.path.join(here, "..", "docs", "levels.md")
    if os.path.exists(docs):
        write_table(docs, difficulty_table(data, files))
        print("wrote the difficulty table of %d levels to %s" % (len(files), docs))


if __name__ == "__main__":
    main()
