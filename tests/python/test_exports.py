# SPDX-License-Identifier: MIT
"""The five exports from Python: set_path, find_path, find_mgr, find_full."""

import os
import shutil
import subprocess
import sys

import pytest

import korva
from conftest import TITLE

# callsign, function, expected result, expected bytes after the title line
EXPORT_ANSWERS = [
    ("QA5HH", korva.find_mgr, -1, b"QA5MGR\r\n"),
    ("QA5HH", korva.find_full, 3, b"QA5MGR\r\nDirect only\r\nInclude a stamped envelope\r\n"),
    ("qd1aa", korva.find_mgr, -1, b"QD1AB\r\n"),
    ("qd1aa", korva.find_full, 2, b"QD1AB\r\nBURO\r\n"),
    ("QA3FF", korva.find_mgr, -1, b"QA3MGR: 97 or later CBA\r\n"),
    ("QZ9ZZ", korva.find_full, 0, b"A route for QZ9ZZ was not found.\r\nPlease visit "
                                  b"https://korva.example.org/qsl-list for possible updates...\r\n"),
]


@pytest.mark.parametrize("callsign,function,result,lines", EXPORT_ANSWERS)
def test_export_answers(sample_dir, keep_cwd, callsign, function, result, lines):
    assert korva.set_path(sample_dir) is True
    answer = function(callsign)
    assert answer == korva.Answer((TITLE + lines).decode(), result)
    # The same as a list gives, and the exports' current directory rule.
    with korva.List(sample_dir) as routes:
        assert routes.lookup(callsign, full=function is korva.find_full) == answer
    assert os.getcwd() == sample_dir


def test_export_messages_301_302_303(sample_dir, tmp_path, keep_cwd):
    empty = str(tmp_path / "empty")
    os.mkdir(empty)
    assert korva.set_path(empty) is False  # set all the same
    assert korva.find_mgr("QA5HH") == ("KORVA DATABASE NOT FOUND: %s\\KORMAN.REC" % empty, 301)
    assert not korva.find_mgr("QA5HH").found

    lonely = str(tmp_path / "lonely")
    os.mkdir(lonely)
    shutil.copy(os.path.join(sample_dir, "KORMAN.REC"), lonely)
    assert korva.set_path(lonely + "  ") is True
    assert korva.find_full("QA5HH") == ("%s\\KV1.OVL missing or corrupt.\r\n" % lonely, 302)
    assert os.path.getsize(os.path.join(lonely, "KV1.OVL")) == 0  # the exports create it

    assert korva.set_path(sample_dir) is True
    assert korva.find_mgr("  ") == ("No Callsign Entered!\r\n", 303)


def run_python(interpreter, code, **environment):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p), **environment)
    done = subprocess.run([interpreter, "-c", code], stdout=subprocess.PIPE, env=env,
                          universal_newlines=True, check=True)
    return done.stdout


def test_find_path_and_the_default_directory_are_the_interpreters(sample_dir, tmp_path):
    # A copy of the interpreter with the list beside it: KvFindPath finds
    # it there, and a lookup without set_path uses it.
    folder = str(tmp_path / "bin")
    os.mkdir(folder)
    interpreter = shutil.copy(os.path.realpath(sys.executable), os.path.join(folder, "python3"))
    for name in ("KORMAN.REC", "KV1.OVL"):
        shutil.copy(os.path.join(sample_dir, name), folder)
    out = run_python(interpreter, "import korva; print(repr(korva.find_path())); "
                     "print(repr(korva.find_mgr('QA5HH')))")
    assert out.splitlines() == [repr(folder + "\\"),
                                repr(korva.Answer((TITLE + b"QA5MGR\r\n").decode(), -1))]
    # Without the list there: not found, and a lookup names the folder.
    os.remove(os.path.join(folder, "KORMAN.REC"))
    out = run_python(interpreter, "import korva; print(repr(korva.find_path())); "
                     "print(repr(korva.find_full('QA5HH')))")
    assert out.splitlines() == ["None", repr(korva.Answer(
        "KORVA DATABASE NOT FOUND: %s\\KORMAN.REC" % folder, 301))]


@pytest.mark.parametrize("callsign,function", [
    ("Q" * 200000, korva.find_mgr),      # not found: the answer repeats it
    ("QA5HH" + " " * 300000, korva.find_full),
])
def test_long_callsigns_come_back_whole_through_the_exports(sample_dir, tmp_path, keep_cwd,
                                                            callsign, function):
    # The list alone in its directory: the room given depends on its files.
    alone = str(tmp_path / "alone")
    os.mkdir(alone)
    for name in ("KORMAN.REC", "KV1.OVL"):
        shutil.copy(os.path.join(sample_dir, name), alone)
    sample_dir = alone
    assert korva.set_path(sample_dir)
    answer = function(callsign)
    with korva.List(sample_dir) as routes:
        assert answer == routes.lookup(callsign, full=function is korva.find_full)
    assert answer.result in (0, 3)
    # The room the exports were given held the answer and its NUL: the
    # library is never told the size, so a short room would be overrun
    # unnoticed.
    assert len(answer.text.encode("latin-1")) + 1 <= korva._export_answer_bytes(len(callsign))


def test_a_callsign_with_nul_is_refused():
    with pytest.raises(ValueError):
        korva.find_mgr(b"QA5HH\0")
