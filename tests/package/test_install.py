"""`cmake --install` of the end-to-end build into a temporary prefix: the files it puts there,
and the installed program running from there. The program finds its web-process extension in
the private library folder from its own place, loads the service's page, and, since no
packaging step wrote a kind into it, answers null to "plugin:app|bundle_type".
"""

import os
import pathlib
import shutil
import tempfile
import unittest

from package_case import (InstallationChecks, InstalledProgramCase, identifier, run_tool,
                          setting)


class PrefixInstall(InstallationChecks, InstalledProgramCase):
    def setUp(self) -> None:
        self.prefix = pathlib.Path(tempfile.mkdtemp(prefix="keymoor-install-"))
        # Registered first, so removed last: after the harness has stopped the program.
        self.addCleanup(shutil.rmtree, self.prefix, ignore_errors=True)
        run_tool([setting("KEYMOOR_CMAKE"), "--install", setting("KEYMOOR_PACKAGE_BUILD"),
                  "--prefix", str(self.prefix)])
        self.installed_program = self.prefix / "bin/keymoor"
        super().setUp()

    def test_files_and_the_running_program(self):
        found = {str(p.relative_to(self.prefix)) for p in self.prefix.rglob("*")
                 if not p.is_dir()}
        self.check_installation(self.prefix, found, setting("KEYMOOR_PACKAGE_LIBDIR"))
        # Nothing of the build tree's layout: the extension is found in the installed folder.
        self.assertFalse(os.path.exists(self.prefix / "bin/keymoor-web-extensions"))

        run = self.check_bridge(bundle_type=None)
        self.check_window_class(
            run, self.prefix / f"share/applications/{identifier()}.desktop")
        run.stop()
        self.check_foreign_link_leaves()


if __name__ == "__main__":
    unittest.main()
