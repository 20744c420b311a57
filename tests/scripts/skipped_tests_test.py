#!/usr/bin/env python3
"""scripts/skipped_tests.py on small CTest result files: a skip the machine explains is
listed and passes, any other test not run fails the run."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "skipped_tests.py")


def junit(*cases):
    body = "".join(
        '<testcase name="%s" classname="%s" time="0.1" status="%s">%s'
        "<system-out>%s</system-out></testcase>\n" % (name, name, status, inner, out)
        for name, status, inner, out in cases)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="t" tests="%d">\n%s'
            "</testsuite>\n" % (len(cases), body))


SKIPPED = '<skipped message="SKIP_RETURN_CODE=77"/>'
PASSED = ("e2e_x11_typing", "run", "", "ok: typed\n")
FAILED = ("e2e_x11_ghost", "fail", '<failure message="Failed"/>', "FAIL: faded\n")
# (what, result file, exit status, stdout, what stderr must hold)
CASES = [
    ("a skip this machine cannot help", junit(
        PASSED, FAILED,
        ("e2e_x11_faults_disk", "notrun", SKIPPED,
         "SKIP: cannot run on this machine: no tmpfs\n")),
     0, "sanitize: e2e_x11_faults_disk: no tmpfs\n", ""),
    ("a plain skip", junit(
        PASSED,
        ("SettingsFile.Unreadable", "notrun", SKIPPED,
         "[ RUN      ] SettingsFile.Unreadable\nruns as root\n[  SKIPPED ] SettingsFile.Unreadable\n")),
     1, "", "FAIL: sanitize: SettingsFile.Unreadable was not run (notrun), though this machine "
            "can run it:\n  | runs as root\n"),
]


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for what, xml, status, stdout, stderr in CASES:
            path = os.path.join(scratch, "ctest.xml")
            with open(path, "w") as f:
                f.write(xml)
            got = subprocess.run([sys.executable, SCRIPT, path, "sanitize"],
                                 capture_output=True, text=True)
            if (got.returncode, got.stdout) != (status, stdout) or stderr not in got.stderr \
                    or bool(stderr) != bool(got.stderr):
                print("FAIL: %s: exit %d, stdout %r, stderr %r; wanted exit %d, stdout %r, "
                      "stderr with %r" % (what, got.returncode, got.stdout, got.stderr, status,
                                          stdout, stderr))
                failed += 1
            else:
                print("ok: %s" % what)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
