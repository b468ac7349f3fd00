# SPDX-License-Identifier: MIT
"""What the tests of the korva module run against.

Against a build tree (ctest sets these) or against the installed packages
(the defaults):
  KORVA_LIBRARY    the library to load; unset: libkorva.so.2 through the loader
  KORVA_TEST_DATA  a directory holding the packed sample list;
                   default /usr/share/korva/sample
  KORVA_TOOL       the korva tool, which packs the tests' own lists;
                   default korva on the PATH
The module itself is imported as Python finds it (PYTHONPATH for a tree).
"""

import os
import shutil
import subprocess

import pytest

import korva

TITLE = b"Korva QSL Manager List, Issue 1, Sample list of invented routes\r\n"


@pytest.fixture(scope="session")
def sample_dir():
    directory = os.environ.get("KORVA_TEST_DATA") or "/usr/share/korva/sample"
    directory = os.path.abspath(directory)
    assert os.path.isfile(os.path.join(directory, "KORMAN.REC")), (
        "no packed sample list in %s (set KORVA_TEST_DATA)" % directory)
    return directory


@pytest.fixture(scope="session")
def korva_tool():
    tool = os.environ.get("KORVA_TOOL") or shutil.which("korva")
    assert tool and os.access(tool, os.X_OK), "no korva tool (set KORVA_TOOL)"
    return tool


@pytest.fixture
def keep_cwd():
    """The exports make the data directory the current one: put it back."""
    before = os.getcwd()
    yield
    os.chdir(before)


@pytest.fixture
def pack(tmp_path, korva_tool):
    """pack(text) -> a directory holding the list text packed by korva pack."""
    def packed(text, name="list"):
        source = tmp_path / (name + ".txt")
        source.write_bytes(text)
        out = tmp_path / name
        subprocess.run([korva_tool, "pack", str(source), "-o", str(out)], check=True,
                       stdout=subprocess.DEVNULL)
        return str(out)
    return packed


@pytest.fixture
def raw_lookup(korva_tool):
    """What the korva tool prints for `lookup --raw`: the C interface's bytes."""
    def run(directory, callsign, full=False):
        command = [korva_tool, "lookup", "--raw", "--dir", directory]
        if full:
            command.append("--full")
        done = subprocess.run(command + ["--", callsign], stdout=subprocess.PIPE)
        assert done.returncode in (0, 1), done
        return done.stdout
    return run


def library_has_1_1():
    return korva.list_version() >= 1001000
