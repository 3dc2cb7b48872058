#!/usr/bin/env python3
"""Writes src/devices/WooferExtensionPresets.cpp: the woofer extension's preset tables.

Each bass-extension mode 1 to 4 has a BW and an FW table of twenty biquad rows (b0, b1, b2, -a1, -a2,
48000 Hz, a0 = 1, the feedback terms negated as they go on the wire, ten decimals). The rows are
audio-EQ-cookbook sections built from the parameters below; a few reference rows taken from the
shipped tables replace the computed ones exactly as they stand.

Before writing, the generator checks its reading of the section forms against the reference rows:
it recovers frequency, Q and gain from every reference row and requires them to round to the listed
parameters, and it rebuilds each reference row from the recovered values. Nothing is written when a
check fails.

Run by hand from the repository root (standard library only):

    python3 tools/presets/generate_presets.py           # check and write the table file
    python3 tools/presets/generate_presets.py --check   # check only; fails when the file is stale
"""

import math
import os
import sys

SAMPLE_RATE = 48000.0
ROWS = 20
DECIMALS = 10
UNITY = (1.0, 0.0, 0.0, -0.0, -0.0)

# The two second-order sections of a fourth-order Butterworth filter; two such pairs in a row make
# the eighth-order Linkwitz-Riley crossover. The exact values (0.5412 and 1.3066 rounded) fit the
# reference rows to 1e-9; the rounded ones miss them by up to 7e-7.
BUTTERWORTH_Q = (1.0 / (2.0 * math.cos(math.pi / 8.0)), 1.0 / (2.0 * math.cos(3.0 * math.pi / 8.0)))
BUTTERWORTH_Q_AS_LISTED = ("0.5412", "1.3066")

# Rows of a table: 0, 1 unity; 2-5 peaking; 6-9 high-pass; 10-13 low-pass; BW: 14, 15 all-pass and
# 16 scaled all-pass; FW: 14 scaled all-pass; the rest unity.
PEAKING_ROWS = (2, 3, 4, 5)
HIGH_PASS_ROWS = (6, 7, 8, 9)
LOW_PASS_ROWS = (10, 11, 12, 13)
BW_ALL_PASS_ROWS = (14, 15)
BW_SCALED_ALL_PASS_ROW = 16
FW_SCALED_ALL_PASS_ROW = 14
# Rows that repeat an earlier one (the crossover's second pair).
TWIN_ROWS = {6: 8, 7: 9, 10: 12, 11: 13}
# FW1, FW2 and FW3 share every row below the scaled all-pass.
SHARED_FW_TABLES = ("FW1", "FW2", "FW3")
SHARED_FW_ROWS = range(0, FW_SCALED_ALL_PASS_ROW)

# Parameters are kept as the texts they were given in, so that the check knows their precision.
# Peaking sections: (frequency Hz, Q, gain dB). All-pass: (frequency Hz, Q). Scaled all-pass:
# (gain dB, frequency Hz, Q).
MODE_1_FW_PEAKS = (("48.27", "0.74", "+8.23"), ("147.11", "1.33", "-3.20"),
                   ("224.53", "4.00", "-1.31"), ("295.82", "0.93", "-3.47"))

# No peaking parameters are known for BW2, BW3, BW4 and FW4. Their peaking rows are flat (a peaking
# section at 0 dB, stored as a unity row): the mode's crossover and all-pass rows still apply, and
# no equalisation that was made for another mode's corners is played through the woofer.
TABLES = {
    "BW1": dict(peaks=(("21.02", "3.80", "+17.89"), ("87.52", "3.19", "-15.00"),
                       ("133.82", "1.10", "-15.00"), ("173.55", "0.54", "-15.00")),
                high_pass="24.42", low_pass="162.97",
                all_pass=(("214.20", "5.09"), ("319.73", "4.78")),
                scaled_all_pass=("+17.73", "308.57", "6.58")),
    "BW2": dict(peaks=None, high_pass="25.10", low_pass="187.99",
                all_pass=(("223.58", "7.75"), ("305.53", "3.76")),
                scaled_all_pass=("+10.96", "354.09", "4.41")),
    "BW3": dict(peaks=None, high_pass="26.31", low_pass="293.76",
                all_pass=(("226.33", "7.90"), ("226.22", "6.57")),
                scaled_all_pass=("+14.66", "349.38", "8.0")),
    "BW4": dict(peaks=None, high_pass="21.79", low_pass="322.88",
                all_pass=(("159.07", "8.0"), ("280.57", "3.84")),
                scaled_all_pass=("+16.04", "321.20", "8.0")),
    "FW1": dict(peaks=MODE_1_FW_PEAKS, high_pass="48.00", low_pass="469.97",
                scaled_all_pass=("+1.11", "315.08", "0.51")),
    "FW2": dict(peaks=MODE_1_FW_PEAKS, high_pass="48.00", low_pass="469.97",
                scaled_all_pass=("+1.11", "194.13", "2.39")),
    "FW3": dict(peaks=MODE_1_FW_PEAKS, high_pass="48.00", low_pass="469.97",
                scaled_all_pass=("+1.11", "208.94", "1.76")),
    "FW4": dict(peaks=None, high_pass="43.74", low_pass="460.01",
                scaled_all_pass=("+2.09", "287.76", "10.0")),
}
TABLE_ORDER = ("BW1", "BW2", "BW3", "BW4", "FW1", "FW2", "FW3", "FW4")

# Reference rows of the shipped tables, used exactly as they stand.
REFERENCE_ROWS = {
    ("BW1", 2): (1.0008849202, -1.9997337348, 0.9988563858, 1.9997337348, -0.999741306),
    ("BW1", 6): (0.9970523761, -1.9941047523, 0.9970523761, 1.9940996564, -0.994109848),
    ("BW1", 10): (0.0001115735, 0.000223147, 0.0001115735, 1.9608998085, -0.9613461025),
    ("BW1", 14): (0.9945120785, -1.9937281108, 1.0, 1.9937281108, -0.9945120785),
    ("BW1", 16): (7.6551002167, -15.3448011177, 7.7022272015, 1.9922550603, -0.9938813821),
    ("FW1", 2): (1.0041633624, -1.9946854583, 0.9905619209, 1.9946854583, -0.9947252833),
    ("FW1", 6): (0.9942182894, -1.9884365789, 0.9942182894, 1.9884169499, -0.9884562076),
    ("FW1", 10): (0.0008949994, 0.0017899989, 0.0008949994, 1.8889258472, -0.8925058449),
    ("FW1", 14): (1.0479805246, -2.1820370895, 1.1359137675, 1.9209531146, -0.9225881001),
}

# A rebuilt reference row may differ from the stored one by its ten-decimal rounding, a little
# amplified by the recovery of the parameters from rounded terms.
REBUILD_TOLERANCE = 1e-9


# ---------------------------------------------------------------------------------------------
# Cookbook sections

def normalised(b, a):
    """b0, b1, b2, -a1, -a2 with a0 = 1."""
    return (b[0] / a[0], b[1] / a[0], b[2] / a[0], -a[1] / a[0], -a[2] / a[0])


def omega(freq, q):
    w = 2.0 * math.pi * freq / SAMPLE_RATE
    return math.cos(w), math.sin(w) / (2.0 * q)


def peaking(freq, q, gain_db):
    cos_w, alpha = omega(freq, q)
    amp = 10.0 ** (gain_db / 40.0)
    return normalised((1.0 + alpha * amp, -2.0 * cos_w, 1.0 - alpha * amp),
                      (1.0 + alpha / amp, -2.0 * cos_w, 1.0 - alpha / amp))


def high_pass(freq, q):
    cos_w, alpha = omega(freq, q)
    return normalised(((1.0 + cos_w) / 2.0, -(1.0 + cos_w), (1.0 + cos_w) / 2.0),
                      (1.0 + alpha, -2.0 * cos_w, 1.0 - alpha))


def low_pass(freq, q):
    cos_w, alpha = omega(freq, q)
    return normalised(((1.0 - cos_w) / 2.0, 1.0 - cos_w, (1.0 - cos_w) / 2.0),
                      (1.0 + alpha, -2.0 * cos_w, 1.0 - alpha))


def all_pass(freq, q, gain_db=0.0):
    """The all-pass section, its numerator multiplied by the gain (b0 = g a2, b1 = g a1, b2 = g)."""
    cos_w, alpha = omega(freq, q)
    row = normalised((1.0 - alpha, -2.0 * cos_w, 1.0 + alpha), (1.0 + alpha, -2.0 * cos_w, 1.0 - alpha))
    gain = 10.0 ** (gain_db / 20.0)
    return (row[0] * gain, row[1] * gain, row[2] * gain, row[3], row[4])


def rounded(row):
    return tuple(round(value, DECIMALS) for value in row)


# ---------------------------------------------------------------------------------------------
# Recovering the parameters of a stored row (the inverse of the sections above)

def frequency_of(cos_w):
    return math.acos(cos_w) * SAMPLE_RATE / (2.0 * math.pi)


def q_of(cos_w, alpha):
    return math.sqrt(1.0 - cos_w * cos_w) / (2.0 * alpha)


def poles_of(row):
    """cos w and alpha of a section whose denominator is 1 + alpha, -2 cos w, 1 - alpha."""
    a2 = -row[4]
    alpha = (1.0 - a2) / (1.0 + a2)
    return row[3] * (1.0 + alpha) / 2.0, alpha


def recover_peaking(row):
    a2 = -row[4]
    alpha_over_amp = (1.0 - a2) / (1.0 + a2)
    a0 = 1.0 + alpha_over_amp
    cos_w = row[3] * a0 / 2.0
    alpha_times_amp = (row[0] - row[2]) * a0 / 2.0
    alpha = math.sqrt(alpha_over_amp * alpha_times_amp)
    gain_db = 20.0 * math.log10(alpha_times_amp / alpha_over_amp)
    return frequency_of(cos_w), q_of(cos_w, alpha), gain_db


def recover_crossover(row, butterworth_q):
    """Frequency and Q of a high- or low-pass row. Near z = 1 cos w is too close to 1 to give the
    frequency to ten decimals, so the frequency comes from sin w = 2 Q alpha with the Butterworth Q,
    and the Q (for the check against the listed one) from cos w."""
    cos_w, alpha = poles_of(row)
    freq = math.asin(2.0 * butterworth_q * alpha) * SAMPLE_RATE / (2.0 * math.pi)
    return freq, q_of(cos_w, alpha)


def recover_all_pass(row):
    cos_w, alpha = poles_of(row)
    return frequency_of(cos_w), q_of(cos_w, alpha)


def recover_scaled_all_pass(row):
    cos_w, alpha = poles_of(row)
    return 20.0 * math.log10(row[2]), frequency_of(cos_w), q_of(cos_w, alpha)


# ---------------------------------------------------------------------------------------------
# Tables

def value(text):
    return float(text)


def half_unit(text):
    """Half a unit of the last digit given: the rounding a listed parameter carries."""
    decimals = len(text.split(".")[1]) if "." in text else 0
    return 0.5 * 10.0 ** -decimals


def section_of(name, index):
    """(kind, listed parameter texts, function building the unrounded row) of row `index`."""
    params = TABLES[name]
    is_bw = name.startswith("BW")
    if index in PEAKING_ROWS and params["peaks"] is not None:
        freq, q, gain = params["peaks"][index - PEAKING_ROWS[0]]
        return "peaking", (freq, q, gain), lambda: peaking(value(freq), value(q), value(gain))
    if index in HIGH_PASS_ROWS:
        pair = (index - HIGH_PASS_ROWS[0]) % 2
        freq = params["high_pass"]
        return "high-pass", (freq, BUTTERWORTH_Q_AS_LISTED[pair]), lambda: high_pass(value(freq), BUTTERWORTH_Q[pair])
    if index in LOW_PASS_ROWS:
        pair = (index - LOW_PASS_ROWS[0]) % 2
        freq = params["low_pass"]
        return "low-pass", (freq, BUTTERWORTH_Q_AS_LISTED[pair]), lambda: low_pass(value(freq), BUTTERWORTH_Q[pair])
    if is_bw and index in BW_ALL_PASS_ROWS:
        freq, q = params["all_pass"][index - BW_ALL_PASS_ROWS[0]]
        return "all-pass", (freq, q), lambda: all_pass(value(freq), value(q))
    if index == (BW_SCALED_ALL_PASS_ROW if is_bw else FW_SCALED_ALL_PASS_ROW):
        gain, freq, q = params["scaled_all_pass"]
        return "scaled all-pass", (gain, freq, q), lambda: all_pass(value(freq), value(q), value(gain))
    if index in PEAKING_ROWS:
        return "flat peaking", (), lambda: UNITY
    return "unity", (), lambda: UNITY


def describe(kind, params):
    if kind == "peaking":
        return "peaking %s Hz, Q %s, %s dB" % params
    if kind in ("high-pass", "low-pass", "all-pass"):
        return "%s %s Hz, Q %s" % ((kind,) + params)
    if kind == "scaled all-pass":
        return "all-pass %s Hz, Q %s, times %s dB" % (params[1], params[2], params[0])
    if kind == "flat peaking":
        return "peaking, flat"
    return "unity"


def computed_tables():
    tables = {}
    for name in TABLE_ORDER:
        tables[name] = [rounded(section_of(name, i)[2]()) for i in range(ROWS)]
    return tables


def apply_reference_rows(tables):
    """Puts every reference row in place, with its twin row and, for the shared FW rows, into the
    other FW tables that share it."""
    for (name, index), row in REFERENCE_ROWS.items():
        names = SHARED_FW_TABLES if name in SHARED_FW_TABLES and index in SHARED_FW_ROWS else (name,)
        for target in names:
            tables[target][index] = row
            if index in TWIN_ROWS:
                tables[target][TWIN_ROWS[index]] = row


# ---------------------------------------------------------------------------------------------
# Checks against the reference rows

def rebuild(kind, recovered, pair):
    if kind == "peaking":
        return peaking(*recovered)
    if kind == "high-pass":
        return high_pass(recovered[0], BUTTERWORTH_Q[pair])
    if kind == "low-pass":
        return low_pass(recovered[0], BUTTERWORTH_Q[pair])
    if kind == "all-pass":
        return all_pass(*recovered)
    gain_db, freq, q = recovered
    return all_pass(freq, q, gain_db)


def recover(kind, row, pair):
    if kind == "peaking":
        return recover_peaking(row)
    if kind in ("high-pass", "low-pass"):
        return recover_crossover(row, BUTTERWORTH_Q[pair])
    if kind == "all-pass":
        return recover_all_pass(row)
    return recover_scaled_all_pass(row)


def check_reference_rows(tables):
    """Prints how close the computed rows come to the reference rows; returns False when a
    reference row does not fit its listed parameters."""
    ok = True
    largest = 0.0
    for (name, index), reference in sorted(REFERENCE_ROWS.items()):
        kind, params, _ = section_of(name, index)
        difference = max(abs(c - r) for c, r in zip(tables[name][index], reference))
        largest = max(largest, difference)

        pair = (index - HIGH_PASS_ROWS[0]) % 2 if kind in ("high-pass", "low-pass") else 0
        recovered = recover(kind, reference, pair)
        fits = all(abs(got - value(text)) <= half_unit(text) for got, text in zip(recovered, params))
        rebuilt = max(abs(c - r) for c, r in zip(rebuild(kind, recovered, pair), reference))

        print("%s row %2d %-16s computed differs by %.2e; recovered %s (listed %s)%s; rebuilt differs by %.1e"
              % (name, index, kind, difference, ", ".join("%.6g" % v for v in recovered),
                 ", ".join(params), "" if fits else " DOES NOT FIT", rebuilt))
        if not fits or rebuilt > REBUILD_TOLERANCE:
            ok = False
    print("largest difference between a computed and a reference value: %.3e" % largest)
    return ok


# ---------------------------------------------------------------------------------------------
# Output

def number(v):
    """The shortest text that reads back as the same double, always with a point (-0.0 keeps its sign)."""
    text = repr(float(v))
    return text if ("." in text or "e" in text) else text + ".0"


MODES = {"1": "Continuous Directivity", "2": "Back Reduction", "3": "Side Reduction", "4": "Floor Reduction"}

PREAMBLE = """\
// Generated by tools/presets/generate_presets.py. Do not edit by hand: change the generator and run
// it again (python3 tools/presets/generate_presets.py from the top of the repository).

#include "devices/WooferExtensionPresets.h"

#include <juce_core/juce_core.h>

namespace WooferExtensionPresets
{
namespace
{
// Rows are b0, b1, b2, -a1, -a2 at 48000 Hz. Rows marked "fixed" are kept exactly as shipped.
// clang-format off
"""

ACCESSORS = """\
// clang-format on

constexpr const Table* bwTables[] = {&bw1, &bw2, &bw3, &bw4};
constexpr const Table* fwTables[] = {&fw1, &fw2, &fw3, &fw4};
} // namespace

bool isUnityMode (int mode)
{
    return mode == 0;
}

const Table& table (Bank bank, int mode)
{
    if (isUnityMode (mode))
        return unityTable;

    // Modes 1 to 4 have their own tables; any other value (-1, "no mode chosen yet", included)
    // plays the tables of mode 1.
    const auto index = (mode >= 1 && mode <= 4) ? mode - 1 : 0;
    return bank == Bank::BW ? *bwTables[index] : *fwTables[index];
}

const Row& row (Bank bank, int mode, int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= numRows)
    {
        // No set has such an entry: a unity row changes nothing if it is used anyway.
        juce::Logger::writeToLog ("Woofer extension presets: no row " + juce::String (rowIndex) +
                                  "; a unity row is used");
        return unityTable[0];
    }
    return table (bank, mode)[rowIndex];
}
} // namespace WooferExtensionPresets
"""


def table_text(identifier, title, rows, describe_row):
    lines = ["/** %s */" % title, "constexpr Table %s = {" % identifier]
    for index, row in enumerate(rows):
        values = ", ".join(number(v) for v in row)
        lines.append("    { %s }, // %d %s" % (values, index, describe_row(index)))
    lines.append("};")
    return "\n".join(lines) + "\n"


def source_text(tables):
    parts = [PREAMBLE]
    parts.append(table_text("unityTable", "Mode 0 (\"Complementary\"): every row unity.",
                            [UNITY] * ROWS, lambda i: "unity"))
    for name in TABLE_ORDER:
        bank, mode = name[:2], name[2]

        def describe_row(index, name=name):
            kind, params, _ = section_of(name, index)
            fixed = ", fixed" if tables[name][index] in REFERENCE_ROWS.values() else ""
            return describe(kind, params) + fixed

        title = "Mode %s (\"%s\"), %s set." % (mode, MODES[mode], bank)
        parts.append("\n" + table_text(name.lower(), title, tables[name], describe_row))
    parts.append(ACCESSORS)
    return "".join(parts)


def main(argv):
    check_only = "--check" in argv[1:]
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    target = os.path.join(root, "src", "devices", "WooferExtensionPresets.cpp")

    tables = computed_tables()
    if not check_reference_rows(tables):
        print("the reference rows do not fit the listed parameters; nothing written", file=sys.stderr)
        return 1
    apply_reference_rows(tables)
    text = source_text(tables)

    if check_only:
        with open(target, encoding="utf-8") as existing:
            if existing.read() != text:
                print("%s is not what the generator writes; run it again" % target, file=sys.stderr)
                return 1
        print("%s is up to date" % target)
        return 0

    with open(target, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    print("wrote %s" % target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
