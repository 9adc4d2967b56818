#!/usr/bin/python3
"""Runs gravoc --json against the simulated pedal and checks each output against the schema the
package ships: gravoc check-json-schema.py GRAVOC SCHEMA."""

import json
import os
import subprocess
import sys
import tempfile

import jsonschema

gravoc, schema_path = sys.argv[1], sys.argv[2]
with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)

failures = 0
checks = 0


def check(shape, arguments, exit_code=0):
    global failures, checks
    checks += 1
    run = subprocess.run([gravoc, "--simulate", "--json", *arguments], capture_output=True,
                         text=True, timeout=120)
    what = " ".join(arguments)
    if run.returncode != exit_code:
        print(f"FAIL {what}: exit {run.returncode}, expected {exit_code}\n{run.stderr}")
        failures += 1
        return
    try:
        document = json.loads(run.stdout)
        validator = jsonschema.Draft202012Validator({"$defs": schema["$defs"],
                                                     "$ref": f"#/$defs/{shape}"})
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
    except json.JSONDecodeError as e:
        errors = [e]
    if errors:
        failures += 1
        print(f"FAIL {what} against {shape}:")
        for e in errors:
            print(f"  {getattr(e, 'message', e)} at {list(getattr(e, 'path', []))}")
    else:
        print(f"ok   {what} against {shape}")


with tempfile.TemporaryDirectory() as folder:
    backup = os.path.join(folder, "b.json")
    preset = os.path.join(folder, "p.txt")
    check("list", ["list"])
    check("info", ["info"])
    check("set", ["set", "Dry", "512", "Wave II Pitch", "-5"])
    check("assign", ["assign", "--control1", "Wave Clip", "--control2", "Not Assigned",
                     "--remote", "preset"])
    check("footswitch-command", ["footswitch", "--short", "preset", "--long", "bypass"])
    check("store", ["store"])
    check("midi", ["midi", "omni"])
    check("midi", ["midi", "7"])
    check("note-cut", ["note-cut", "A2", "C3"])
    check("preset-save", ["preset", "save", preset])
    check("preset-load", ["preset", "load", preset])
    check("backup", ["backup", backup])
    check("restore", ["restore", backup])
    check("firmware", ["firmware", "upgrade"])
    check("firmware", ["firmware", "upgrade", "--no-verify"])
    check("error", ["info", "--serial", "NONE"], exit_code=2)
    check("error", ["set", "Dry", "2000"], exit_code=1)

print(f"{checks - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
