"""The home directory of a user that the password file does not know.

Containers often run programs as a user id that has no line in /etc/passwd. When HOME gives
no directory, the terminal lookup asks for the user's home directory; that must never stop
the program, whatever stands behind the user database.
"""

import os
import pwd
import shutil
import stat
import tempfile
import unittest

from run_program import LISTING, RUN, ProgramTestCase, binary, run


def user_without_entry():
    """A user id that the user database does not know."""
    uid = 54321
    while True:
        try:
            pwd.getpwuid(uid)
        except KeyError:
            return uid
        uid += 1


@unittest.skipUnless(os.geteuid() == 0, "running the program as another user needs root")
class UserWithoutEntryTest(ProgramTestCase):

    def test_run_and_listing_complete_without_a_home_directory(self):
        uid = user_without_entry()
        with tempfile.TemporaryDirectory() as directory:
            # A copy that the user can reach, wherever the build tree lies.
            os.chmod(directory, 0o755)
            program = os.path.join(directory, "hwsuite")
            shutil.copy(binary(), program)
            os.chmod(program, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH
                     | stat.S_IXOTH)
            for home in ({}, {"HOME": ""}):
                for args, expected in (([], RUN), (["--list"], LISTING)):
                    with self.subTest(home=home, args=args):
                        env = dict(home, TERM="xterm")
                        result = run(args, env=env, user=uid, executable=program,
                                     cwd=directory)
                        self.assert_completes(result, expected)


if __name__ == "__main__":
    unittest.main()
