#!/usr/bin/env python3
"""The tests a CTest run did not run, from its JUnit file: ./test fails a skip unless the
test said the machine itself cannot run it ("cannot run on this machine: REASON").

  skipped_tests.py JUNIT_XML LABEL

Prints "LABEL: TEST: REASON" on stdout for each test this machine cannot run, and on stderr
each other test not run, with the end of what it printed; exits 1 if there was any of those.
"""
import re
import sys
import xml.etree.ElementTree as ET

MACHINE = re.compile(r"cannot run on this machine: (.+)")


def main(path, label):
    tests = ET.parse(path).getroot().iter("testcase")
    refused = 0
    for case in tests:
        if case.get("status") == "run" or case.find("failure") is not None:
            continue  # failures are CTest's to report
        output = case.findtext("system-out") or ""
        reason = MACHINE.search(output)
        if reason:
            print("%s: %s: %s" % (label, case.get("name"), reason.group(1).strip()))
            continue
        refused += 1
        # What the test said, without GoogleTest's frame around it.
        said = [l for l in output.splitlines() if l.strip() and not l.startswith(("[", "Note:"))]
        tail = "\n".join("  | " + line for line in said[-8:])
        print("FAIL: %s: %s was not run (%s), though this machine can run it%s"
              % (label, case.get("name"), case.get("status"), ":\n" + tail if tail else ""),
              file=sys.stderr)
    return 1 if refused else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
