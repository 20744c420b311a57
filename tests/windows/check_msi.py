#!/usr/bin/env python3
"""The Windows Installer package read back table by table (msitools' msiinfo): the rules of
the standard validation that its tables show (ICE38, ICE43, ICE57, ICE60, ICE61, ICE64),
what Programs and Features shows, and that a rebuilt package of the same version replaces
the installed one. check_msi.py PACKAGE.msi VERSION"""
import subprocess
import sys

# The folders of a user's profile, where a component's key path must be the user's too.
PROFILE = {"AppDataFolder", "DesktopFolder", "FavoritesFolder", "LocalAppDataFolder",
           "MyPicturesFolder", "NetHoodFolder", "PersonalFolder", "PrintHoodFolder",
           "ProgramMenuFolder", "RecentFolder", "SendToFolder", "StartMenuFolder",
           "StartupFolder", "TemplateFolder"}
HKCU = "1"
failures = []


def check(what, ok, detail=""):
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok else f": {detail}"))
    if not ok:
        failures.append(what)


def table(msi, name):
    """The rows of a table as dicts by column name; no rows when the package lacks it."""
    if name not in subprocess.run(["msiinfo", "tables", msi], capture_output=True, text=True,
                                  check=True).stdout.split():
        return []
    out = subprocess.run(["msiinfo", "export", msi, name], capture_output=True, text=True,
                         check=True).stdout.replace("\r", "").split("\n")
    columns = out[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in out[3:] if line]


def main(msi, version):
    t = {name: table(msi, name) for name in (
        "Component", "Directory", "Registry", "Shortcut", "RemoveFile", "File", "Property",
        "Upgrade", "CustomAction", "InstallExecuteSequence", "Feature")}
    parent = {d["Directory"]: d["Directory_Parent"] for d in t["Directory"]}

    def in_profile(directory):
        while directory:
            if directory in PROFILE:
                return True
            directory = parent.get(directory)
        return False

    registry = {r["Registry"]: r for r in t["Registry"]}
    files = {f["File"]: f for f in t["File"]}
    property = {p["Property"]: p["Value"] for p in t["Property"]}

    def hkcu_key_path(component):
        row = registry.get(component["KeyPath"])
        return row is not None and row["Root"] == HKCU

    shortcut_components = {s["Component_"] for s in t["Shortcut"]
                           if s["Target"].startswith("[")}  # not advertised
    for c in t["Component"]:
        name = c["Component"]
        if in_profile(c["Directory_"]):
            check(f"ICE38: {name}, in a user's profile, is kept by an HKCU value",
                  hkcu_key_path(c), f"its key path is {c['KeyPath']!r}")
        if name in shortcut_components:
            check(f"ICE43: {name}, with shortcuts, is kept by an HKCU value", hkcu_key_path(c),
                  f"its key path is {c['KeyPath']!r}")
        roots = {r["Root"] for r in t["Registry"] if r["Component_"] == name}
        owned = [f for f in t["File"] if f["Component_"] == name]
        if hkcu_key_path(c):
            check(f"ICE57: {name} holds the user's data alone", roots == {HKCU} and not owned,
                  f"roots {sorted(roots)}, files {[f['File'] for f in owned]}")
        elif c["KeyPath"] in files:
            check(f"ICE57: {name} holds the machine's data alone", HKCU not in roots,
                  f"roots {sorted(roots)}")
    removed = {r["DirProperty"] for r in t["RemoveFile"] if not r.get("FileName")}
    for d in parent:
        if in_profile(d) and d not in PROFILE:
            check(f"ICE64: the profile folder {d} goes at the uninstall", d in removed)
    for f in t["File"]:
        if f["FileName"].lower().endswith(".exe"):
            check(f"{f['File']}: its version is the program's", f["Version"] == f"{version}.0",
                  f"{f['Version']!r}")
        if f["Version"]:
            check(f"ICE60: {f['File']}, versioned, names its language", f["Language"] != "")

    secure = set(property.get("SecureCustomProperties", "").split(";"))
    public = {p["Property"] for p in table(msi, "AppSearch")}
    public |= {u["ActionProperty"] for u in t["Upgrade"]}
    check("ICE61 and the system's part of the install: every public property it reads is "
          "secure", public <= secure, f"not secure: {sorted(public - secure)}")
    same = [u for u in t["Upgrade"] if u["VersionMax"] == version and not u["VersionMin"]
            and int(u["Attributes"]) & 512 and not int(u["Attributes"]) & 2]
    check("a package of the same version replaces the installed one (its own version is in "
          "the upgrade's range)", len(same) == 1, f"{t['Upgrade']}")
    downgrade = [u for u in t["Upgrade"] if u["VersionMin"] == version]
    check("only a newer version counts as a downgrade",
          len(downgrade) == 1 and not int(downgrade[0]["Attributes"]) & 256, f"{downgrade}")

    set_by = {a["Source"]: a["Target"] for a in t["CustomAction"]
              if int(a["Type"]) & 0x3F == 51 and
              a["Action"] in {s["Action"] for s in t["InstallExecuteSequence"]}}
    for name, want in (("ARPINSTALLLOCATION", "[INSTALLDIR]"),
                       ("ARPHELPLINK", "[INSTALLDIR]README.txt"),
                       ("ARPURLINFOABOUT", "[INSTALLDIR]README.txt")):
        check(f"Programs and Features: {name} is {want}",
              set_by.get(name, property.get(name)) == want,
              f"{set_by.get(name, property.get(name))!r}")
    check("a running program is closed, not started again (MSIRMSHUTDOWN=2)",
          property.get("MSIRMSHUTDOWN") == "2", f"{property.get('MSIRMSHUTDOWN')!r}")
    shortcuts = {(s["Directory_"], s["Name"]): s["Target"] for s in t["Shortcut"]}
    check("the Start menu names tastra plainly and tastra3 by its touch zones",
          shortcuts.get(("MENUDIR", "Tastra")) == "[BINDIR]tastra.exe" and
          shortcuts.get(("MENUDIR", "Tastra with touch zones")) == "[BINDIR]tastra3.exe",
          f"{shortcuts}")
    names = {f["FileName"] for f in t["File"]}
    check("the readme and the copyright are installed", {"README.txt", "COPYRIGHT.txt"} <= names,
          f"{sorted(names)}")
    print(f"{msi}: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
