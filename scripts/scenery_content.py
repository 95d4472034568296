#!/usr/bin/env python3
"""Writes the decoration of the track scenery templates: sections of trees and rocks beside the
track (each merged by its own MeshCombiner), windmills and balloons placed by spawners, a plane
crossing the sky. Run from the repository root after changing the tables below; the output is
deterministic. The templates keep everything above their "Decor" child as written by hand."""
import json, random, pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent / "content"

# Theme: (tree crown, trunk, rock, prop spawner names)
THEMES = {
    "Meadow":  ("Scenery/Leaf", "Scenery/Trunk", "Scenery/Rock", ["Windmill", "Balloon", "BalloonLate"]),
    "Ocean":   ("Scenery/Palm", "Scenery/Trunk", "Scenery/Rock", ["Balloon", "BalloonLate"]),
    "Desert":  ("Scenery/Cactus", "Scenery/Cactus", "Scenery/Sandstone", ["Windmill"]),
    "Arctic":  ("Scenery/Pine", "Scenery/Trunk", "Scenery/SnowRock", ["Balloon", "BalloonLate"]),
    "Sunset":  ("Scenery/Autumn", "Scenery/Trunk", "Scenery/Rock", ["Windmill", "Balloon", "BalloonLate"]),
    "Candy":   ("Scenery/Lollipop", "Scenery/Stick", "Scenery/Candy", ["Balloon", "BalloonLate"]),
    "Night":   ("Scenery/Pine", "Scenery/Trunk", "Scenery/Rock", ["Windmill"]),
    "Volcano": ("Scenery/Ash", "Scenery/Trunk", "Scenery/Basalt", ["Balloon", "BalloonLate"]),
    # The islands of the adventure map, each with its own land.
    "Lagoon":  ("Scenery/Palm", "Scenery/Trunk", "Scenery/CoralRock", ["Balloon", "BalloonLate"]),
    "Canyon":  ("Scenery/Cactus", "Scenery/Cactus", "Scenery/RedRock", ["Windmill"]),
    "Floe":    ("Scenery/Iceberg", "Scenery/SnowRock", "Scenery/Iceberg", ["Balloon", "BalloonLate"]),
    "Garden":  ("Scenery/Blossom", "Scenery/Trunk", "Scenery/Rock", ["Windmill", "Balloon", "BalloonLate"]),
    "Valley":  ("Scenery/Palm", "Scenery/Trunk", "Scenery/Sandstone", ["Balloon", "BalloonLate"]),
}

def r(v):
    return round(v, 2)

def piece(name, prim, mat, pos, scale, rot=None):
    o = {"name": name, "position": [r(p) for p in pos], "scale": [r(s) for s in scale]}
    if rot is not None:
        o["rotation"] = [0, r(rot), 0]
    o["components"] = [{"type": "MeshFilter", "primitive": prim},
                       {"type": "MeshRenderer", "materials": ["Materials/" + mat], "castShadows": "Off"}]
    return o

def section(rng, name, side, z0, z1, crown, trunk, rock):
    kids = []
    z = z0
    i = 0
    while z < z1:
        x = side * rng.uniform(19, 50)
        kind = rng.random()
        h = rng.uniform(3, 6)
        if kind < 0.65:
            kids.append(piece(f"Trunk{i}", "Cylinder", trunk, (x, -2 + h * 0.3, z), (0.5, h * 0.3, 0.5)))
            kids.append(piece(f"Crown{i}", "Sphere", crown, (x, -2 + h * 0.6 + 1.2, z), (h * 0.6, h * 0.7, h * 0.6)))
        else:
            s = rng.uniform(1.5, 4)
            kids.append(piece(f"Rock{i}", "Sphere", rock, (x, -2 + s * 0.2, z), (s * 1.3, s * 0.8, s), rng.uniform(0, 180)))
        z += rng.uniform(5, 11)
        i += 1
    return {"name": name, "components": [
        {"type": "MeshFilter"},
        {"type": "MeshRenderer", "castShadows": "Off"},
        {"type": "MeshCombiner", "myMeshFilter": "Decor/" + name}], "children": kids}

def decor(theme):
    crown, trunk, rock, props = THEMES[theme]
    rng = random.Random(theme)
    kids = []
    for k, (z0, z1) in enumerate([(z, z + 100) for z in range(-30, 620, 100)]):
        for side, tag in ((1, "R"), (-1, "L")):
            kids.append(section(rng, f"Section{tag}{k}", side, z0, z1, crown, trunk, rock))
    # Props that move: placed by spawners from their shared templates.
    for n, z in enumerate(range(40, 600, 90)):
        side = 1 if n % 2 == 0 else -1
        name = props[n % len(props)]
        y = -2 if name == "Windmill" else rng.uniform(10, 16)
        kids.append({"name": f"Spawn{name}{n}", "position": [r(side * rng.uniform(22, 55)), r(y), z],
                     "rotation": [0, r(rng.uniform(-40, 40)), 0],
                     "components": [{"type": "PrefabSpawner", "resName": "Scenery/" + name}]})
    kids.append({"name": "SpawnPlane", "position": [-300, 60, 420], "rotation": [0, 90, 0],
                 "components": [{"type": "PrefabSpawner", "resName": "Scenery/Plane"}]})
    return {"name": "Decor", "children": kids}

def fmt(o, ind=0):
    """Objects with children open over lines; every other piece sits on one line."""
    pad = "  " * ind
    if isinstance(o, dict) and "children" in o:
        head = ", ".join(json.dumps(k) + ": " + json.dumps(v) for k, v in o.items() if k != "children")
        kids = ",\n".join(pad + "  " + fmt(c, ind + 1) for c in o["children"])
        return "{" + head + (", " if head else "") + '"children": [\n' + kids + "\n" + pad + "]}"
    return json.dumps(o)

if __name__ == "__main__":
    for theme in THEMES:
        path = ROOT / "Prefabs/Track/Scenery" / (theme + ".json")
        doc = json.loads(path.read_text())
        doc["children"] = [c for c in doc.get("children", []) if c.get("name") != "Decor"]
        doc["children"].append(decor(theme))
        path.write_text(fmt(doc) + "\n")
