#!/usr/bin/env python3
"""Writes the binary settings records that seed a new program folder (share/station/).

    scripts/seed-tables.py [FOLDER]     (default: share/station of this checkout)

The records are those the settings windows edit: "CLRS" (100 16-bit integers) and, for each of
the twelve shapes, the cut-class, symmetry, standards and auto-plan tables (100 doubles each).
The figures stand here so that they can be read and changed; run the script and commit the files.
"""
import math
import os
import struct
import sys

# ---- General settings ("CLRS"): the slots a new station needs, every other slot 0 ----
# Colours are numbers of the 16-colour palette; 13 is the video's see-through colour.
GENERAL = {
    0: 10,   # "no-1": the first plan (and the plan mesh) light green
    1: 12,   # "2,3,4": the other plans and the 2D overlay's first pass light red
    2: 14,   # "X-lin": the X-line yellow
    5: 0,    # "Forg": the weight box's text black
    6: 15,   # "Back": on white
    8: 9,    # "V-lin": the vertical bruting line light blue
    19: 14,  # "Cross": the centre cross yellow, on the dark stone
    29: 19,  # "DIa-M": a view narrower than 190 pixels is a stone too small
    51: 100, # "Size%": report pictures at the measuring picture's own size
}

# ---- Shape tables ----
# name: (cut-class, symmetry, standards, auto-plan) file names, as the settings windows name them.
FILES = {
    1: ("clas", "mxmn1", "set0", "pet0"),
    2: ("clas_m", "mxmn_m", "set0_m", "pet0_m"),
    3: ("clas_p", "mxmn_p", "set0_p", "pet0_p"),
    4: ("clas_o", "mxmn_o", "set0_o", "pet0_o"),
    5: ("clas_h", "mxmn_h", "set0_h", "pet0_h"),
    6: ("clas_r", "mxmn_r", "set0_r", "pet0_r"),
    7: ("clas_b", "mxmn_b", "set0_b", "pet0_b"),
    8: ("clas_w", "mxmn_w", "set0_w", "pet0_w"),
    9: ("clas_t", "mxmn_t", "set0_t", "pet0_t"),
    10: ("clas_w", "mxmn_w", "set0_n", "pet0_n"),  # the Radiant grades with the Emerald's tables
    11: ("clas_l", "mxmn_l", "set0_l", "pet0_l"),
    12: ("clas_s", "mxmn_s", "set0_s", "pet0_s"),
}

# The plan each shape key sets (pavilion, crown angle, crown height %, girdle %, length/width).
# For the step shapes (7 to 12) the pavilion value is the pavilion depth in per cent. The
# Princess's crown angle is 22, not the key's 18: a plan's crown angle runs from 20 degrees.
KEY_PLANS = {
    2: (41, 34.5, 14.4, 5, 2),
    3: (41, 34.5, 14.4, 5, 1.5),
    4: (41, 34.5, 14.4, 5, 1.35),
    5: (41, 34.5, 14.4, 5, 1),
    6: (41, 22, 8, 2.5, 1),
    7: (45.3, 40, 13, 2, 1.8),
    8: (49.5, 40, 14.3, 2, 1.5),
    9: (41, 34, 12, 4, 1.155),
    10: (40, 31, 10.9, 2.5, 1.3),
    11: (41.2, 35, 14.4, 4.2, 1),
    12: (40, 34, 12.9, 3.6, 1),
}

# The usual length-to-width band of each cut, and the step to the next class.
LW_BANDS = {
    2: (1.85, 2.10, 0.1),
    3: (1.50, 1.70, 0.05),
    4: (1.33, 1.50, 0.05),
    5: (0.95, 1.05, 0.03),
    6: (1.00, 1.03, 0.02),
    7: (1.50, 2.50, 0.25),
    8: (1.30, 1.55, 0.05),  # Emerald and Radiant
    9: (1.12, 1.19, 0.02),
    11: (0.97, 1.03, 0.02),
    12: (1.00, 1.05, 0.02),
}


def tan_deg(a):
    return math.tan(a * math.pi / 180)


def pavilion_depth(shape, pav):
    if shape >= 7:
        return pav
    return 50 * tan_deg(pav) * (math.sqrt(2) if shape == 6 else 1)


def table_percent(shape, crown_angle, crown_height, ratio):
    if shape == 9:
        return 86.6 - 3 * crown_height / tan_deg(crown_angle)
    q = math.sqrt(ratio * ratio + 1) if shape == 6 else 1
    return 100 - 2 * crown_height / (q * tan_deg(crown_angle))


def plan_values(shape, pav, crown, ch, girdle, ratio):
    """What the grading compares for a plan: the eight cut quantities."""
    pd = pavilion_depth(shape, pav)
    return {
        "pav": pav, "crown": crown, "table": table_percent(shape, crown, ch, ratio),
        "total": ch + girdle + pd, "pavdepth": pd, "ch": ch, "girdle": girdle, "lw": ratio,
    }


def ascending(a, b, s, floor=0.0):
    """Nine class limits PR-F .. PR-S around the EX band [a, b), a class per step outward."""
    low = [max(floor, a - s * m) for m in (7, 4.5, 2.5, 1)]
    return [round(v, 3) for v in low + [a, b] + [b + s * m for m in (1, 2.5, 4.5)]]


def descending(a, b, s):
    """The same for the table, whose column runs downwards."""
    return [round(v, 3) for v in [b + s * m for m in (7, 4.5, 2.5, 1)] + [b, a] + [a - s * m for m in (1, 2.5, 4.5)]]


def around(values, key, half, step):
    """An EX band on half units that holds every value with at least `half` to spare."""
    lo = min(v[key] for v in values)
    hi = max(v[key] for v in values)
    return math.floor((lo - half) * 2) / 2, math.ceil((hi + half) * 2) / 2, step


def cut_class_record(shape, plans):
    """The cut-class record: ranks, then the limit columns in record order."""
    # The step shapes hold the pavilion depth in per cent where the others hold the angle.
    a_pav = around(plans, "pav", 0.5, 0.4) if shape < 7 else around(plans, "pav", 1.5, 1)
    a_crown = around(plans, "crown", 1.5, 1)
    a_table = around(plans, "table", 3, 2)
    a_total = around(plans, "total", 2, 1.5)
    a_pd = around(plans, "pavdepth", 1.5, 1) if shape < 7 else a_pav
    a_ch = around(plans, "ch", 1.5, 1)
    a_g = around(plans, "girdle", 1.5, 0.5)
    lw = LW_BANDS[8 if shape == 10 else shape]
    rec = [5, 4, 3, 2, 1, 2, 3, 4, 5]
    rec += ascending(*a_pav)
    rec += ascending(*a_crown)
    rec += ascending(*a_total)
    rec += descending(*a_table)
    rec += ascending(*a_g)
    rec += ascending(*lw)
    rec += ascending(*a_pd)
    rec += ascending(*a_ch)
    return rec + [0] * (100 - len(rec))


def symmetry_record():
    """Allowed deviations of FR, GD, VG, EX and ID in every column, no weight adjustment."""
    rec = [0.0] * 100
    for col in range(10):
        for r, v in enumerate((5, 3, 2, 1, 0.5)):
            rec[9 * col + r] = v
    for r, v in enumerate((5, 3, 2, 1, 0.5)):
        rec[94 + r] = v
    return rec


# Twelve sets around the key's plan: (pavilion, crown angle, crown height, girdle) offsets. For the
# step shapes the pavilion offset is twice as large (per cent of depth, not degrees).
OFFSETS = [(0, 0, 0, 0), (-0.5, -1, -0.5, 0), (0.5, 1, 0.5, 0), (-0.3, 0.5, 0, -0.5), (0.3, -0.5, 0, 0.5),
           (0, -2, -1, 0), (0, 2, 1, 0), (-1, 0, 0, 0), (1, 0, 0, 0), (0, 0, -1.5, 0), (0, 0, 1.5, 0),
           (0.5, -1, 0, 1)]


def standard_rows(shape):
    pav, crown, ch, g, _ = KEY_PLANS[shape]
    f = 2 if shape >= 7 else 1
    return [(round(pav + f * dp, 2), round(crown + dc, 2), round(ch + dh, 2), round(g + dg, 2))
            for dp, dc, dh, dg in OFFSETS]


def standards_record(rows, lengths=None):
    rec = [0.0] * 100
    for j, (pav, crown, ch, g) in enumerate(rows):
        rec[j], rec[12 + j], rec[24 + j], rec[36 + j] = pav, crown, ch, g
    if lengths:
        rec[72], rec[73] = lengths
    return rec


def doubles(rec):
    assert len(rec) == 100
    return struct.pack("<100d", *rec)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "share", "station")
    out = {}
    general = [0] * 100
    for slot, v in GENERAL.items():
        general[slot] = v
    out["CLRS"] = struct.pack("<100h", *general)

    # The Brilliant's tables: usual bands of a round brilliant, twelve usual proportion sets.
    out["clas"] = doubles([5, 4, 3, 2, 1, 2, 3, 4, 5,
                           38, 39, 39.8, 40.4, 40.6, 41.2, 41.6, 42.2, 43,
                           28, 30, 31.5, 32.5, 33.5, 35.5, 36.5, 37.5, 39,
                           55, 57, 58, 59, 59.5, 63, 64, 65, 67,
                           70, 66, 63, 61, 59, 54, 52, 50, 48,
                           0, 0.5, 1, 1.5, 2, 3.5, 4.5, 5.5, 7,
                           0.9, 0.95, 0.97, 0.98, 0.99, 1.01, 1.02, 1.03, 1.05,
                           38, 40, 41.5, 42.2, 42.5, 44, 45, 46, 48,
                           9, 10.5, 12, 13, 13.5, 16, 17, 18, 19] + [0] * 19)
    out["mxmn1"] = doubles(symmetry_record())
    brilliant = [(40.8, 34.5, 15.0, 3.5), (40.6, 34.0, 14.5, 3.0), (41.0, 33.5, 14.0, 3.5),
                 (40.9, 35.0, 15.5, 3.0), (41.2, 34.5, 15.0, 4.0), (40.5, 32.5, 13.5, 3.0),
                 (41.5, 35.5, 16.0, 4.0), (40.7, 33.0, 14.0, 2.5), (41.0, 34.0, 14.5, 3.5),
                 (40.8, 36.0, 16.5, 3.5), (41.3, 32.0, 13.0, 3.0), (40.6, 34.5, 15.0, 4.5)]
    out["set0"] = doubles(standards_record(brilliant))
    out["pet0"] = doubles(standards_record(brilliant, (1, 1)))

    emerald_radiant = []
    for shape in range(2, 13):
        cut, sym, std, auto = FILES[shape]
        rows = standard_rows(shape)
        ratio = KEY_PLANS[shape][4]
        plans = [plan_values(shape, *r, ratio) for r in rows[:1]]
        if shape in (8, 10):
            emerald_radiant += plans
            plans = emerald_radiant
        lo, hi, _ = LW_BANDS[8 if shape == 10 else shape]
        out[cut] = doubles(cut_class_record(shape, plans))
        out[sym] = doubles(symmetry_record())
        out[std] = doubles(standards_record(rows))
        out[auto] = doubles(standards_record(rows, (lo, hi)))
    for name, data in sorted(out.items()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    print("wrote", len(out), "files into", os.path.normpath(folder))


if __name__ == "__main__":
    main()
