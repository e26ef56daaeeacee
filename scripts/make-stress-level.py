#!/usr/bin/env python3
"""Writes a stress copy of the shipped park with about VISITORS visitors.

    scripts/make-stress-level.py VISITORS [OUT]      (OUT defaults to levels/Stress<VISITORS>.json)

The copy keeps every object of levels/IdleBase.json and changes only what a crowd needs:
  - the desk's own line runs on south in the same file, past the park's south fence, and
    turns there into a serpentine of rows on new ground, one point per visitor (the desk
    fills every point at start, so the count is there from the first frame). Nothing of the
    park stands on that ground and nobody but the line walks there: a visitor that has to
    squeeze past scenery, another activity's line, a money pile or a worker's round falls
    behind its point, and one that falls behind into the aisle between two rows of standing
    visitors can be walled in for good, and once it is the front the desk never admits again;
  - each ride's line runs on northwards to the fence, so lines fill as the desk admits;
  - the ground and fences grow to give the rows room, and the exits move out to the east and
    west fences, level with the middle of the park, so that no visitor on its way out crosses
    the desk's line; the spawn point moves to the back of the line;
  - every price pad is bought: what each pad opens is switched on in the level data and the
    pads are switched off, so the whole park is open on a fresh save, every host hired, and a
    run measures the crowd, not how well the autopilot plays or how far it has got.
The script refuses to write a copy whose new line points come near anything of the park. Ids of new line points start at NEW_ID_BASE, far above anything in the park.
Run it again after changing IdleBase; the output is deterministic.
"""
import json
import math
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
NEW_ID_BASE = 5000
SPACING = 1.2        # [Units: m] between neighbours in a line, as in the park's own lines
ROW_GAP = 2.4        # [Units: m] between rows: one aisle
FENCE_MARGIN = 6     # [Units: m] kept free between the rows and the fences
BASE_HALF = 30       # [Units: m] the shipped park's half width
GROW_STEP = 6        # [Units: m] the half width grows by this until the rows fit
VISITORS_OUTSIDE_DESK_LINE = 20  # about how many are on rides, walking or leaving at once
CLEARANCE = 1.4      # [Units: m] kept from trees near the rides' lines
PARK_CLEARANCE = 2.4  # [Units: m] kept between a new desk line point and anything of the park
HEADROOM = 2.5       # [Units: m] what stands higher (a camera, a tree's crown) is out of a walker's way
EXIT_Z = 0           # [Units: m] where the exits stand north to south: level with the park's middle
EXIT_INSET = 4       # [Units: m] the exits' distance from their fence
DESK_ID, FENCE_IDS, GROUND_ID = 525, (210, 211, 212, 213), 200
EXIT_IDS, SPAWN_ID = (600, 610), 520
MAIN_CAMERA_ID = 121
RIDES = {740: "Carousel", 840: "FlyingCarpet", 940: "FreeFall"}


# Every kind of price pad, and the fields naming what a bought pad switches on.
PAD_KINDS = {"OpenArea", "OpenUnlock", "OpenHost", "OpenToilet", "OpenFoodStand", "OpenCleaner",
             "OpenEmployee", "OpenUpgradeSeat", "OpenFirstUpgradeSeat", "OpenBumperCars"}
OPENED_FIELDS = ("unlockObject", "host", "seat", "foodStand", "toilet", "employee", "cleaner", "nextUpgradeSeat")


class Level:
    """The level's objects by id, template copies included (reached through their placement)."""

    def __init__(self, level):
        self.templates = level.get("templates", {})
        self.nodes, self.parents, self.copies = {}, {}, {}
        self._index(level["objects"])

    def _index(self, nodes):
        for o in nodes:
            if "template" in o:
                base = o.get("idBase")
                if "id" in o:
                    self.copies[o["id"]] = (o, None)
                if base is not None:
                    for local in self._local_ids(self.templates[o["template"]]):
                        if local == 0 and "id" in o:
                            continue
                        self.copies[base + local] = (o, local)
                continue
            self.nodes[o["id"]] = o
            self.parents[o["id"]] = nodes
            self._index(o.get("children", []))

    def _local_ids(self, node):
        ids = [node["id"]] if "id" in node else []
        for c in node.get("children", []):
            ids += self._local_ids(c)
        return ids

    def set_active(self, oid, active):
        if oid in self.nodes:
            self.nodes[oid]["active"] = active
            return
        placement, local = self.copies[oid]
        if local in (None, 0):
            placement["active"] = active
        else:
            placement.setdefault("override", {}).setdefault(str(local), {})["active"] = active

    def pads(self):
        for oid, o in self.nodes.items():
            for c in o.get("components", []):
                if c["type"] in PAD_KINDS:
                    yield oid, c


def ref_id(ref):
    return int(ref[1:])


def open_every_pad(lv):
    """What a restore of a save with every pad bought switches on and off, in the level data."""
    pads = dict(lv.pads())
    for oid, pad in pads.items():
        lv.set_active(oid, False)
        for field in OPENED_FIELDS:
            if field in pad and ref_id(pad[field]) not in pads:
                lv.set_active(ref_id(pad[field]), True)
        for r in pad.get("openObjects", []):
            if ref_id(r) not in pads:
                lv.set_active(ref_id(r), True)
    for pad in pads.values():
        for r in pad.get("closeObjects", []):
            lv.set_active(ref_id(r), False)


def park_places(level, skip):
    """Where the park has anything a visitor could meet on the ground, as (name, x, z): every
    object and every part of a placed template (a tree, a stand, a pile, a pad, a worker's stop,
    a rabbit's meadow) standing lower than HEADROOM, the objects of `skip` and everything under
    them left out. Children of a turned parent are taken as if it were not turned: the park
    turns only seats, hosts and points, which stand among the rides, far from the new line."""
    templates = level.get("templates", {})
    places = []

    def visit(nodes, origin):
        for o in nodes:
            if o.get("id") in skip:
                continue
            p = o.get("position", [0, 0, 0])
            at = (origin[0] + p[0], origin[1] + p[1], origin[2] + p[2])
            if at[1] < HEADROOM:
                places.append((o.get("name", o.get("template")), at[0], at[2]))
            if "template" in o:
                visit(templates[o["template"]].get("children", []), at)
            visit(o.get("children", []), at)

    visit(level["objects"], (0.0, 0.0, 0.0))
    return places


def desk_line(shipped, south_fence_z, half, wanted):
    """The desk's line from its shipped points on: the same file on south until it is an
    aisle past the shipped south fence, then rows a row gap apart, the first running east from
    the file's foot, each next one back the other way, all FENCE_MARGIN short of the fences.
    Returns the new points' (x, z) and whether `wanted` of them fit."""
    (x, z0), (_, z1) = shipped[-2], shipped[-1]
    step = z1 - z0
    limit = half - FENCE_MARGIN
    points = []
    z = z1
    while z > south_fence_z - ROW_GAP and len(points) < wanted:
        z = round(z + step, 3)
        points.append((x, z))
    row = 0
    while len(points) < wanted and z >= -limit:
        if row == 0:
            xs = [x + SPACING * i for i in range(1, int((limit - x) / SPACING) + 1)]
        else:
            xs = [-limit + SPACING * i for i in range(int(2 * limit / SPACING) + 1)]
            if row % 2 == 1:
                xs.reverse()
        for px in xs:
            if len(points) == wanted:
                break
            points.append((round(px, 3), z))
        row += 1
        z = round(z - ROW_GAP, 3)
    return points, len(points) == wanted


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    visitors = int(sys.argv[1])
    out = Path(sys.argv[2]) if len(sys.argv) > 2 else ROOT / "levels" / f"Stress{visitors}.json"
    level = json.loads((ROOT / "levels" / "IdleBase.json").read_text())
    objects = level["objects"]
    lv = Level(level)
    by_id = lv.nodes
    open_every_pad(lv)

    desk = by_id[DESK_ID]
    reception = next(c for c in desk["components"] if c["type"] == "Reception")
    shipped = [by_id[ref_id(r)]["position"] for r in reception["linePoints"]]
    shipped = [(p[0], p[2]) for p in shipped]
    wanted = max(0, visitors - VISITORS_OUTSIDE_DESK_LINE - len(shipped))
    south_fence_z = min(by_id[f]["position"][2] for f in FENCE_IDS)

    half = BASE_HALF
    while True:
        points, fits = desk_line(shipped, south_fence_z, half, wanted)
        if fits:
            break
        half += GROW_STEP
    scale = half / BASE_HALF

    # Nothing of the park may stand near the new points. The fences and ground grow out of the
    # way and the exits and spawn point move, so they do not count, nor does the desk's own line.
    skip = set(FENCE_IDS) | {GROUND_ID, SPAWN_ID} | set(EXIT_IDS) | {ref_id(r) for r in reception["linePoints"]}
    for name, sx, sz in park_places(level, skip):
        for px, pz in points:
            if math.hypot(px - sx, pz - sz) < PARK_CLEARANCE:
                sys.exit(f"{out.name}: the desk's line point at ({px}, {pz}) would stand "
                         f"{math.hypot(px - sx, pz - sz):.1f} m from {name} at ({sx:g}, {sz:g}), "
                         f"closer than {PARK_CLEARANCE} m")

    # Ground, fences, exits and spawn follow the park's new size.
    ground = by_id[GROUND_ID]
    ground["render"]["size"] = [2 * half, 1, 2 * half]
    ground["components"][0]["size"] = [2 * half, 1, 2 * half]
    for fid in FENCE_IDS:
        f = by_id[fid]
        f["position"] = [p * scale if i != 1 else p for i, p in enumerate(f["position"])]
        size = [2 * half if s == 2 * BASE_HALF else s for s in f["render"]["size"]]
        f["render"]["size"] = size
        f["components"][0]["size"] = size
    for eid in EXIT_IDS:
        e = by_id[eid]
        e["position"] = [math.copysign(half - EXIT_INSET, e["position"][0]), e["position"][1], EXIT_Z]
    # The window's view stays over the grown ground.
    for c in by_id[MAIN_CAMERA_ID]["components"]:
        if c["type"] == "CameraFraming":
            c["groundMin"] = [-half, -half]
            c["groundMax"] = [half, half]

    next_id = NEW_ID_BASE
    for px, pz in points:
        objects.append({"id": next_id, "name": f"LinePoint{len(shipped) + next_id - NEW_ID_BASE}",
                        "position": [px, 0, pz], "rotation": [0, 0, 0]})
        reception["linePoints"].append(f"#{next_id}")
        next_id += 1
    last = points[-1] if points else shipped[-1]
    by_id[SPAWN_ID]["position"] = [last[0], 0, round(max(last[1] - ROW_GAP, -(half - 2)), 3)]

    # Every ride's line runs on north to the fence. Line points stand in their ride's area
    # (a root on the ground without turn or scale): new ones join them there.
    obstacles = [(o["position"][0], o["position"][2]) for o in objects
                 if o.get("name") == "Tree" or o.get("id") in (530,)]
    for rid, kind in RIDES.items():
        ride = next(c for c in by_id[rid]["components"] if c["type"] == kind)
        last_id = int(ride["linePoints"][-1][1:])
        siblings = lv.parents[last_id]
        area = next((o for o in lv.nodes.values() if o.get("children") is siblings), None)
        origin = area.get("position", [0, 0, 0]) if area else [0, 0, 0]
        last_point = by_id[last_id]["position"]
        x, z = last_point[0] + origin[0], last_point[2] + origin[2] + 1.1
        while z < half - 3:
            if not any(math.hypot(x - ox, z - oz) < CLEARANCE for ox, oz in obstacles):
                siblings.append({"id": next_id, "name": f"{kind}LinePoint",
                                 "position": [round(x - origin[0], 3), 0, round(z - origin[2], 3)]})
                ride["linePoints"].append(f"#{next_id}")
                next_id += 1
            z += 1.1

    level["scene"] = out.stem
    out.write_text(json.dumps(level, indent=1) + "\n")
    print(f"{out.name}: {len(reception['linePoints'])} desk line points, park {2 * half} m wide")


if __name__ == "__main__":
    main()
