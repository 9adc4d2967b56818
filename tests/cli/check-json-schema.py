#!/usr/bin/python3
"""Runs gravoc --json against the simulated pedal and checks each output against the schema the
package ships, both against the shape it must have and against the schema's top level, which
must accept exactly the shapes gravoc writes: check-json-schema.py GRAVOC SCHEMA."""

import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema

gravoc, schema_path = sys.argv[1], sys.argv[2]
with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)

top = jsonschema.Draft202012Validator(schema)

failures = 0
checks = 0


def fail(text):
    global failures
    failures += 1
    print(text)


def check(shape, arguments, exit_code=0, env=None, lines=""):
    global failures, checks
    checks += 1
    run = subprocess.run([gravoc, "--simulate", "--json", *arguments], capture_output=True,
                         text=True, timeout=120, env=env, input=lines)
    what = " ".join(arguments)
    if run.returncode != exit_code:
        print(f"FAIL {what}: exit {run.returncode}, expected {exit_code}\n{run.stderr}")
        failures += 1
        return
    try:
        # One document and nothing after it: json.loads refuses "[]" followed by an object.
        document = json.loads(run.stdout)
        validator = jsonschema.Draft202012Validator({"$defs": schema["$defs"],
                                                     "$ref": f"#/$defs/{shape}"})
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
        errors += list(top.iter_errors(document))
    except json.JSONDecodeError as e:
        errors = [e]
    if errors:
        failures += 1
        print(f"FAIL {what} against {shape} and the top level:")
        for e in errors:
            print(f"  {getattr(e, 'message', e)} at {list(getattr(e, 'path', []))}")
    else:
        print(f"ok   {what} against {shape} and the top level")


def rejects(what, document):
    """The top level must refuse a document that is none of gravoc's shapes, or one whose value
    has another type than its parameter's."""
    global checks
    checks += 1
    if top.is_valid(document):
        fail(f"FAIL the schema takes {what}: {json.dumps(document)}")
    else:
        print(f"ok   the schema refuses {what}")


with tempfile.TemporaryDirectory() as folder:
    backup = os.path.join(folder, "b.json")
    preset = os.path.join(folder, "p.txt")
    check("list", ["list"])
    check("info", ["info"])
    check("set", ["set", "--all-parameters", "Dry", "512", "Wave II Pitch", "-5"])
    check("assign", ["assign", "--control1", "Wave Clip", "--control2", "Not Assigned",
                     "--remote", "preset"])
    check("footswitch-command", ["footswitch", "--short", "preset", "--long", "bypass"])
    check("store", ["store"])
    check("midi", ["midi", "omni"])
    check("midi", ["midi", "7"])
    check("note-cut", ["note-cut", "A2", "C3"])
    check("preset-save", ["preset", "save", preset])
    check("preset-load", ["preset", "load", preset])
    # The library of a home of its own: a preset with its tags, a file that is no preset.
    home = os.path.join(folder, "home")
    library = os.path.join(home, "Documents", "KORVA", "Gravoc MK3", "Preset")
    os.makedirs(library)
    shutil.copy(preset, os.path.join(library, "Fat.txt"))
    with open(os.path.join(library, "Broken.txt"), "w", encoding="utf-8") as f:
        f.write("not a preset")
    with open(os.path.join(library, "preset-library.json"), "w", encoding="utf-8") as f:
        json.dump({"format": "gravoc-preset-library", "version": 1, "folders": [],
                   "presets": {"Fat.txt": {"favourite": True, "tags": ["bass"],
                                           "effect": "Gravoc MK3 0004"}}}, f)
    own_home = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    check("preset-list", ["preset", "list"], env=own_home)
    check("backup", ["backup", backup])
    check("restore", ["restore", backup])
    setlist = os.path.join(folder, "show.json")
    names = ["Dry", "Sub Mix", "-1 OCT", "-2 OCT", "Wave", "Low Pass", "High Pass", "Attack",
             "Balance", "Split", "Range", "Input Level", "Wave Clip", "Wave II Level",
             "Wave II Pitch"]
    values = ["00000000"] * 4 + ["00600000"] + ["00000000"] * 6 + ["00400000"] * 3 + ["00455558"]
    with open(setlist, "w", encoding="utf-8") as f:
        json.dump({"format": "Gravoc MK3 set list", "version": 1, "presets": [
            {"name": name, "file": file,
             "parameters": [{"name": n, "value": v} for n, v in zip(names, values)]}
            for name, file in [("Fat", preset), ("Gone", os.path.join(folder, "gone.txt"))]]}, f)
    check("setlist-show", ["setlist", "show", setlist])
    check("setlist-play", ["setlist", "play", setlist], lines="\n\nb\nq\n")
    check("firmware", ["firmware", "upgrade"])
    check("firmware", ["firmware", "upgrade", "--no-verify"])
    check("upload", ["upload"])
    check("version", ["--version"])
    check("help", ["--help"])
    check("help", ["set", "--help"])
    # Each command's error: no pedal by that serial number, or a command line it refuses.
    for command in [["list", "--port", "/dev/null"], ["info"], ["set", "Input Level", "5"],
                    ["assign", "--control1", "Wave Clip", "--control2", "Not Assigned",
                     "--remote", "preset"],
                    ["footswitch", "--short", "preset", "--long", "bypass"], ["store"],
                    ["midi", "7"], ["note-cut", "A2"], ["upload"], ["firmware", "upgrade"],
                    ["preset", "save", preset], ["preset", "load", preset], ["backup", backup],
                    ["restore", backup], ["setlist", "play", setlist]]:
        check("error", [*command, "--serial", "NONE"], exit_code=2)
    for command in [["list", "extra"], ["info", "extra"], ["set", "Input Level", "2000"],
                    ["assign", "--control1", "Nothing"], ["footswitch", "--short", "kick"],
                    ["store", "extra"], ["midi", "17"], ["note-cut", "Z9"], ["upload", "Nothing"],
                    ["firmware", "downgrade"], ["preset", "keep", preset],
                    ["preset", "list", preset], ["backup"],
                    ["restore"], ["setlist", "keep", setlist], ["help", "nothing"], ["--bogus"],
                    []]:
        check("error", command, exit_code=1)

# Documents that are none of gravoc's shapes, or give a value of the wrong type.
with tempfile.TemporaryDirectory() as folder:
    run = subprocess.run([gravoc, "--simulate", "--json", "info"], capture_output=True, text=True,
                         timeout=120)
    info = json.loads(run.stdout)
    rejects("an object of no shape", {"status": "fine"})
    rejects("an error without its exit code", {"error": "no pedal"})
    rejects("an empty error", {"error": "", "exitCode": 2})
    for index, value, what in [(0, 100001, "a level above 1023"), (0, True, "a level as a switch"),
                               (4, 1, "a switch as a number"), (5, 25, "Low Pass above 24"),
                               (10, 17, "Range above 16"), (10, 14000, "Range 14000"),
                               (14, 13, "a pitch above +12"), (14, "+5", "a pitch as text"),
                               (8, "on", "a switch as text")]:
        document = json.loads(json.dumps(info))
        document["parameters"][index]["value"] = value
        rejects(what, document)
    document = json.loads(json.dumps(info))
    document["parameters"][0]["name"] = "Drive"
    rejects("a parameter of no name gravoc writes", document)
    for index, value in [(0, None), (4, False), (10, 16), (14, -12)]:
        document = json.loads(json.dumps(info))
        document["parameters"][index]["value"] = value
        checks += 1
        if not top.is_valid(document):
            fail(f"FAIL the schema refuses a value gravoc may write: {value} at {index}")

print(f"{checks - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
