# SPDX-License-Identifier: MIT
"""The standard search of a data directory (interface version 1.1):
korva.find_directory, korva.search_places, korva.List.open_default."""

import os
import sys

import pytest

import korva
from conftest import TITLE, library_has_1_1

OLD_LIBRARY = ("THE LOADED LIBRARY %s IS OLDER THAN INTERFACE VERSION 1.1 (it is %d): "
               "find_directory, search_places and open_default are NOT TESTED")

needs_1_1 = pytest.mark.skipif(
    not library_has_1_1(), reason=OLD_LIBRARY % (korva.library_path(), korva.list_version()))


@pytest.fixture
def places(monkeypatch, tmp_path):
    """Every place of the search under tmp_path, none holding a list."""
    home = tmp_path / "home"
    for name in ("home", "dir", "data-home", "a", "b"):
        (tmp_path / name).mkdir()
    monkeypatch.setenv("HOME", str(home))
    monkeypatch.setenv("KORVA_DIR", str(tmp_path / "dir"))
    monkeypatch.setenv("XDG_DATA_HOME", str(tmp_path / "data-home"))
    monkeypatch.setenv("XDG_DATA_DIRS", "%s:relative/ignored:%s" % (tmp_path / "a", tmp_path / "b"))
    return tmp_path


def program_directory():
    return os.path.dirname(os.path.realpath(sys.executable))


def put_list(sample_dir, directory):
    os.makedirs(directory, exist_ok=True)
    for name in ("KORMAN.REC", "KV1.OVL"):
        with open(os.path.join(sample_dir, name), "rb") as source:
            with open(os.path.join(directory, name), "wb") as target:
                target.write(source.read())


@needs_1_1
def test_search_places_in_order(places, monkeypatch):
    expected = [str(places / "dir"), str(places / "data-home" / "korva"),
                str(places / "a" / "korva"), str(places / "b" / "korva"), program_directory()]
    assert korva.search_places() == expected
    # Unset or empty: the defaults of the data directories.
    monkeypatch.setenv("KORVA_DIR", "")
    monkeypatch.delenv("XDG_DATA_HOME")
    monkeypatch.delenv("XDG_DATA_DIRS")
    assert korva.search_places() == [str(places / "home" / ".local" / "share" / "korva"),
                                     "/usr/local/share/korva", "/usr/share/korva",
                                     program_directory()]


@needs_1_1
@pytest.mark.parametrize("holder", ["dir", "data-home/korva", "b/korva"])
def test_the_first_place_with_a_list_is_chosen(sample_dir, places, holder):
    put_list(sample_dir, str(places / holder))
    put_list(sample_dir, str(places / "b" / "korva"))  # a later one too
    assert korva.find_directory() == str(places / holder)
    with korva.List.open_default() as routes:
        assert routes.lookup_bytes("QA5HH") == (TITLE + b"QA5MGR\r\n", -1)
        assert routes.directory == str(places / holder)


@needs_1_1
def test_no_list_anywhere(places, monkeypatch):
    if os.path.isfile(os.path.join(program_directory(), "KORMAN.REC")):
        pytest.fail("a list beside the interpreter %s spoils this test" % sys.executable)
    assert korva.find_directory() is None
    with pytest.raises(korva.Error) as caught:
        korva.List.open_default()
    assert caught.value.status == korva.NOCATALOGUE


@needs_1_1
def test_long_places_are_fetched_whole(places, monkeypatch):
    deep = str(places / ("d" * 200) / ("e" * 200) / ("f" * 200) / ("g" * 200) / ("h" * 200))
    monkeypatch.setenv("KORVA_DIR", deep)
    assert korva.search_places()[0] == deep


@needs_1_1
def test_the_status_added_in_1_1_has_a_sentence():
    assert korva.errstr(korva.NOFILES) not in ("", "unknown status")


@pytest.mark.parametrize("call", [korva.find_directory, korva.search_places,
                                  korva.List.open_default])
def test_an_older_library_says_so(call, monkeypatch):
    monkeypatch.setattr(korva, "list_version", lambda: 1000002)
    with pytest.raises(korva.VersionError, match="version 1.0.2 of the handle interface; "
                       ".* needs version 1.1 or later") as caught:
        call()
    assert caught.value.status is None
