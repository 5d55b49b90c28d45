"""The Debian package, made by CPack from the end-to-end build, installed with apt as a user
installs a downloaded package, run, and removed again.

The package must hold the installation's files and no others, stripped, and pass Debian's
package checks (lintian) without an error or a warning; its installed program
loads the service's page and answers "deb" to "plugin:app|bundle_type"; `apt-get remove
--purge` must leave none of its files. Installing needs root: as another user, or when the
machine has a package named keymoor already (which the test would replace), the test is skipped
with status 77. Run it as a script (ctest does).
"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

from package_case import (InstallationChecks, InstalledProgramCase, identifier,
                          installed_files, run_tool, setting)

PACKAGE = "keymoor"
SKIP_STATUS = 77
PREFIX = pathlib.Path("/usr")
APT_ENV = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
# Another apt or dpkg at work (an unattended upgrade) holds the lock for a while.
APT_LOCK = ["-o", "DPkg::Lock::Timeout=120"]


def package_known(name: str) -> bool:
    """Whether dpkg knows the package in any state but gone (installed, or its configuration
    files left)."""
    done = subprocess.run(["dpkg-query", "-W", "-f", "${db:Status-Status}", name],
                          capture_output=True, text=True, timeout=60)
    return done.returncode == 0 and done.stdout.strip() not in ("", "not-installed")


def why_not_runnable() -> str | None:
    if os.geteuid() != 0:
        return "installing a package needs root"
    for tool in ("apt-get", "dpkg", "dpkg-deb", "dpkg-query", "readelf", "lintian"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed"
    if package_known(PACKAGE):
        return f"dpkg already knows a package {PACKAGE}, which this test would replace"
    return None


def control_fields(deb: pathlib.Path) -> dict[str, str]:
    text = run_tool(["dpkg-deb", "-f", str(deb)]).stdout
    fields, name = {}, None
    for line in text.splitlines():
        if line.startswith((" ", "\t")) and name:
            fields[name] += "\n" + line
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def depended_packages(depends: str) -> set[str]:
    """Package names of a Depends field, without versions; alternatives count each."""
    return {choice.split("(")[0].strip() for item in depends.split(",")
            for choice in item.split("|")}


class DebPackage(InstallationChecks, InstalledProgramCase):
    def setUp(self) -> None:
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="keymoor-deb-"))
        # apt reads a local package as its own unprivileged user.
        self.work.chmod(0o755)
        # Registered before the harness's own, so run after it has stopped the program.
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.addCleanup(self.purge_if_left)
        self.installed_program = PREFIX / "bin/keymoor"
        self.libdir = setting("KEYMOOR_PACKAGE_LIBDIR")
        super().setUp()

    def purge_if_left(self) -> None:
        """After a failure part-way: the machine goes back to having no such package."""
        if package_known(PACKAGE):
            run_tool(["apt-get", "remove", "--purge", "-y", *APT_LOCK, PACKAGE], timeout=300,
                     env=APT_ENV)

    def build_package(self) -> pathlib.Path:
        out = self.work / "out"
        config = pathlib.Path(setting("KEYMOOR_PACKAGE_BUILD")) / "CPackConfig.cmake"
        run_tool([setting("KEYMOOR_CPACK"), "-G", "DEB", "--config", str(config), "-B", str(out)],
                 timeout=300)
        architecture = run_tool(["dpkg", "--print-architecture"]).stdout.strip()
        deb = out / f"{PACKAGE}_1.0.6_{architecture}.deb"
        self.assertTrue(deb.is_file(), f"no {deb.name} in {sorted(os.listdir(out))}")
        print(f"\n{deb.name}: {deb.stat().st_size} bytes")
        print(run_tool(["dpkg-deb", "--contents", str(deb)]).stdout, end="")

        fields = control_fields(deb)
        self.assertEqual(
            {"Package": PACKAGE, "Version": "1.0.6", "Architecture": architecture,
             "Section": "utils", "Priority": "optional",
             "Maintainer": "Brightfen <desktop@brightfen.example>"},
            {k: fields.get(k) for k in ("Package", "Version", "Architecture", "Section",
                                        "Priority", "Maintainer")})
        self.assertTrue(fields["Description"].startswith(
            "desktop window for the Keymoor password manager\n "), fields["Description"])
        self.assertLessEqual({"libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "bubblewrap",
                              "xdg-dbus-proxy"},
                             depended_packages(fields.get("Depends", "")))
        return deb

    def check_contents(self, deb: pathlib.Path) -> None:
        """The package holds exactly the installation's files, its programs stripped."""
        tree = self.work / "contents"
        run_tool(["dpkg-deb", "-x", str(deb), str(tree)])
        root = tree / PREFIX.relative_to("/")
        self.assertEqual([root], list(tree.iterdir()))
        found = {str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir()}
        self.check_installation(root, found, self.libdir)
        extension = f"{self.libdir}/keymoor/web-extensions/libkeymoor_web_extension.so"
        for elf in ("bin/keymoor", extension):
            sections = run_tool(["readelf", "-S", "-W", str(root / elf)]).stdout
            self.assertNotIn(" .symtab ", sections, elf)
            self.assertNotIn(" .debug_info ", sections, elf)

    def check_lintian(self, deb: pathlib.Path) -> None:
        """Debian's package checks find no error and no warning."""
        done = subprocess.run(["lintian", "--fail-on", "error,warning", str(deb)],
                              capture_output=True, text=True, timeout=300)
        print(done.stdout, end="")
        tags = [line for line in done.stdout.splitlines() if line.startswith(("E:", "W:"))]
        self.assertEqual((0, []), (done.returncode, tags), done.stderr[-2000:])

    def test_install_run_and_remove(self):
        deb = self.build_package()
        self.check_contents(deb)
        self.check_lintian(deb)

        run_tool(["apt-get", "install", "-y", "--no-install-recommends", *APT_LOCK, str(deb)],
                 timeout=300, env=APT_ENV)
        listed = run_tool(["dpkg", "-L", PACKAGE]).stdout.split()
        files = sorted(p for p in listed if not os.path.isdir(p))
        self.assertEqual(sorted(str(PREFIX / f) for f in installed_files(self.libdir)), files)

        run = self.check_bridge(bundle_type="deb")
        self.check_window_class(run, PREFIX / f"share/applications/{identifier()}.desktop")
        run.stop()

        run_tool(["apt-get", "remove", "--purge", "-y", *APT_LOCK, PACKAGE], timeout=300,
                 env=APT_ENV)
        self.assertFalse(package_known(PACKAGE), "dpkg still knows the package")
        self.assertEqual([], [p for p in files if os.path.lexists(p)])
        self.assertFalse(os.path.lexists(PREFIX / self.libdir / "keymoor"))

if __name__ == "__main__":
    reason = why_not_runnable()
    if reason is not None:
        print(f"skipped: {reason}")
        sys.exit(SKIP_STATUS)
    unittest.main(verbosity=2)
