#!/usr/bin/env python3
"""Writes a stress copy of the shipped park with about VISITORS visitors.

    scripts/make-stress-level.py VISITORS [OUT]      (OUT defaults to levels/Stress<VISITORS>.json)

The copy keeps every object of levels/IdleBase.json and changes only what a crowd needs:
  - the desk's line becomes a serpentine of rows south of the desk, one point per visitor
    (the desk fills every point at start, so the count is there from the first frame);
    rows are an aisle apart and stop short of the fences, so walkers on their way to the
    exits pass along the sides and between rows rather than through a packed block;
  - each ride's line runs on northwards to the fence, so lines fill as the desk admits;
  - the ground and fences grow when the rows need room (the exits move to the new corners,
    the spawn point to the back of the line);
  - every price pad is bought: what each pad opens is switched on in the level data and the
    pads are switched off, so the whole park is open on a fresh save, every host hired, and a
    run measures the crowd, not how well the autopilot plays or how far it has got.
Ids of new line points start at NEW_ID_BASE, far above anything in the park. Run it again
after changing IdleBase; the output is deterministic.
"""
import json
import math
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
NEW_ID_BASE = 5000
SPACING = 1.2        # [Units: m] between neighbours in a line, as in the park's own lines
ROW_GAP = 2.4        # [Units: m] between rows: one aisle wide enough for a walker
SIDE_CORRIDOR = 12   # [Units: m] kept free between the last point of a row and a fence
FIRST_ROW_Z = -12.2  # the desk's own first line point
BASE_HALF = 30       # the park's half width
VISITORS_OUTSIDE_DESK_LINE = 20  # about how many are on rides, walking or leaving at once
CLEARANCE = 1.4      # [Units: m] kept from trees and other obstacles near the rows
DESK_ID, FENCE_IDS, GROUND_ID = 525, (210, 211, 212, 213), 200
MAIN_CAMERA_ID = 121
EXIT_IDS, SPAWN_ID = (600, 610), 520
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


def rows_capacity(half):
    per_row = int((2 * (half - SIDE_CORRIDOR)) / SPACING) + 1
    rows = int((half - 6 + FIRST_ROW_Z) / ROW_GAP) + 1  # stop 6 m short of the south fence
    return per_row * rows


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
    points_wanted = max(6, visitors - VISITORS_OUTSIDE_DESK_LINE)

    half = BASE_HALF
    while rows_capacity(half) < points_wanted * 1.1:  # room for points dropped near trees
        half += 6
    scale = half / BASE_HALF

    # Ground, fences, exits and spawn follow the park's new size.
    ground = by_id[GROUND_ID]
    ground["render"]["size"] = [2 * half, 1, 2 * half]
    ground["components"][0]["size"] = [2 * half, 1, 2 * half]
    for fid in FENCE_IDS:
        f = by_id[fid]
        f["position"] = [p * scale if i != 1 else p for i, p in enumerate(f["position"])]
        size = [2 * half if s == 60 else s for s in f["render"]["size"]]
        f["render"]["size"] = size
        f["components"][0]["size"] = size
    for eid in EXIT_IDS:
        e = by_id[eid]
        e["position"] = [math.copysign(half - 4, e["position"][0]), 1, -(half - 4)]
    # The window's view stays over the grown ground.
    for c in by_id[MAIN_CAMERA_ID]["components"]:
        if c["type"] == "CameraFraming":
            c["groundMin"] = [-half, -half]
            c["groundMax"] = [half, half]

    obstacles = [(o["position"][0], o["position"][2]) for o in objects
                 if o.get("name") == "Tree" or o.get("id") in (530,)]

    # The desk's line: a serpentine, front at the desk.
    next_id = NEW_ID_BASE
    points = []
    limit = half - SIDE_CORRIDOR
    z, row = FIRST_ROW_Z, 0
    while len(points) < points_wanted:
        xs = [-limit + i * SPACING for i in range(int(2 * limit / SPACING) + 1)]
        if row % 2 == 1:
            xs.reverse()
        for x in xs:
            if len(points) == points_wanted:
                break
            if any(math.hypot(x - ox, z - oz) < CLEARANCE for ox, oz in obstacles):
                continue
            points.append({"id": next_id, "name": f"LinePoint{len(points)}",
                           "position": [round(x, 3), 0, round(z, 3)], "rotation": [0, 0, 0]})
            next_id += 1
        z -= ROW_GAP
        row += 1
    desk = by_id[DESK_ID]
    reception = next(c for c in desk["components"] if c["type"] == "Reception")
    old_line = {int(r[1:]) for r in reception["linePoints"]}
    level["objects"] = objects = [o for o in objects if o.get("id") not in old_line]
    objects.extend(points)
    reception["linePoints"] = [f"#{p['id']}" for p in points]
    last = points[-1]["position"]
    by_id[SPAWN_ID]["position"] = [last[0], 0, round(max(last[2] - ROW_GAP, -(half - 2)), 3)]

    # Every ride's line runs on north to the fence. Line points stand in their ride's area
    # (a root on the ground without turn or scale): new ones join them there.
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
    print(f"{out.name}: {len(points)} desk line points, park {2 * half} m wide")


if __name__ == "__main__":
    main()
