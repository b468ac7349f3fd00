# SPDX-License-Identifier: MIT
"""korva.List: the handle interface from Python, on the packed sample list."""

import ctypes
import os
import shutil

import pytest

import korva
from conftest import TITLE

NOT_FOUND = (b"A route for %s was not found.\r\n"
             b"Please visit https://korva.example.org/qsl-list for possible updates...\r\n")

# callsign, full, expected result, expected bytes after the title line
# (worked out by hand from data/sample/routes.txt and the route rewrites).
SAMPLE_ANSWERS = [
    ("QA5HH", False, -1, b"QA5MGR\r\n"),
    ("QA5HH", True, 3, b"QA5MGR\r\nDirect only\r\nInclude a stamped envelope\r\n"),
    ("QA1CC", False, 1, b"Via the Quillon QSL Bureau, Box 1, Quillon Isle\r\n"),
    ("qa6kk", False, 3, b"QA6MGR\r\nQA6ALT\r\nLOTW ONLY\r\n"),
    ("  QA4GG ", True, 2, b" QA4GG is NOT via QA4OLD.\r\nQA4NEW\r\n"),
    ("QA2DD", False, -1, b"Home Call\r\n"),
    ("QA5JJ", True, 2, b"QA5JJ\r\nOQRS ONLY\r\n"),
    ("QB2CD", False, -1, b"QB2CD/QA9ZZ\r\n"),
    ("qz9zz", False, 0, NOT_FOUND % b"QZ9ZZ"),
    ("QA5H", True, 0, NOT_FOUND % b"QA5H"),
]


@pytest.mark.parametrize("callsign,full,result,lines", SAMPLE_ANSWERS)
def test_answers_are_the_bytes_the_library_gives(sample_dir, raw_lookup, callsign, full,
                                                 result, lines):
    with korva.List(sample_dir) as routes:
        raw = routes.lookup_bytes(callsign, full=full)
        text = routes.lookup(callsign, full=full)
    assert raw == korva.RawAnswer(TITLE + lines, result)
    assert text == korva.Answer((TITLE + lines).decode("ascii"), result)
    assert isinstance(text.text, str)
    assert raw.data == raw_lookup(sample_dir, callsign, full)
    assert text.found == (result != 0)
    assert text.lines[0] == TITLE[:-2].decode()
    assert len(text.lines) == 1 + (result if result > 0 else 1 if result == -1 else 2)


@pytest.mark.parametrize("callsign", ["", "   ", b""])
def test_an_empty_callsign_gives_303(sample_dir, callsign):
    with korva.List(sample_dir) as routes:
        answer = routes.lookup(callsign)
    assert answer == korva.Answer("No Callsign Entered!\r\n", korva.RESULT_NOCALLSIGN)
    assert not answer.found


# The library upper-cases a to z and the code page 437 letters only; the
# list's encoding decides which bytes a str callsign becomes, and how the
# echoed callsign of a not-found answer reads back.
@pytest.mark.parametrize("encoding,callsign,echoed_bytes,echoed_text", [
    ("latin-1", "q\u00e41x", b"Q\xe41X", "Q\u00e41X"),   # 0xE4 is no 437 letter
    ("cp437", "q\u00e41x", b"Q\x8e1X", "Q\u00c41X"),     # 0x84 becomes 0x8E
    ("cp1252", "q\u201e1x", b"Q\x8e1X", "Q\u017d1X"),    # 0x84 there too
])
def test_the_encoding_names_the_bytes(sample_dir, encoding, callsign, echoed_bytes, echoed_text):
    with korva.List(sample_dir, encoding=encoding) as routes:
        raw = routes.lookup_bytes(callsign)
        text = routes.lookup(callsign)
    assert raw == (TITLE + NOT_FOUND % echoed_bytes, 0)
    assert echoed_text in text.text
    assert text.text.encode(encoding) == raw.data


def test_a_callsign_the_encoding_cannot_hold_is_refused(sample_dir):
    with korva.List(sample_dir) as routes:
        with pytest.raises(UnicodeEncodeError):
            routes.lookup("QA\u20ac5HH")
        with pytest.raises(ValueError):
            routes.lookup("QA5HH\0QA1CC")


def test_a_long_answer_is_fetched_whole(pack, raw_lookup):
    # 100 routes of 60 characters: some 6.3 KB, past the first buffer.
    routes = [b"Route %03d: via the Quillon Isle bureau, box 12345, QSL cards" % n
              for n in range(100)]
    assert {len(route) for route in routes} == {60}
    text = b"issue: 1\nlabel: Sample list of invented routes\n" + b"".join(
        b"QL1LL " + route + b"\n" for route in routes) + b"QA1AA QA9MGR\n"
    directory = pack(text)
    expected = TITLE + b"".join(route + b"\r\n" for route in routes)
    with korva.List(directory) as lst:
        assert lst.lookup_bytes("QL1LL") == (expected, 100)
        # The buffer grew; a short answer afterwards is still exact.
        assert lst.lookup_bytes("QA1AA") == (TITLE + b"QA9MGR\r\n", -1)
        assert lst.lookup("ql1ll", full=True) == (expected.decode(), 100)
    assert raw_lookup(directory, "QL1LL") == expected


@pytest.mark.parametrize("room", [1, 8, len(TITLE) + 8])  # 8 + title: one byte short
def test_a_buffer_too_small_is_grown_and_the_lookup_asked_again(sample_dir, room):
    with korva.List(sample_dir) as routes:
        routes._buffer = ctypes.create_string_buffer(room)
        assert routes.lookup_bytes("QA5HH") == (TITLE + b"QA5MGR\r\n", -1)
        assert len(routes._buffer) == len(TITLE) + 9


def test_with_closes_the_list_also_on_an_exception(sample_dir):
    with korva.List(sample_dir) as routes:
        assert not routes.closed
    assert routes.closed
    with pytest.raises(RuntimeError):
        with korva.List(sample_dir) as other:
            raise RuntimeError("the host's own failure")
    assert other.closed
    other.close()  # again: nothing happens


@pytest.mark.parametrize("call", [
    lambda lst: lst.lookup("QA5HH"),
    lambda lst: lst.lookup_bytes("QA5HH", full=True),
    lambda lst: lst.reopen(),
])
def test_a_closed_list_is_misuse(sample_dir, call):
    routes = korva.List(sample_dir)
    routes.close()
    with pytest.raises(korva.Error) as caught:
        call(routes)
    assert caught.value.status == korva.MISUSE
    assert caught.value.text == korva.errstr(korva.MISUSE)
    assert caught.value.text in str(caught.value)


def sample_copy(sample_dir, target, overlay):
    os.makedirs(target)
    shutil.copy(os.path.join(sample_dir, "KORMAN.REC"), target)
    if overlay is not None:
        with open(os.path.join(target, "KV1.OVL"), "wb") as out:
            out.write(overlay)
    return target


@pytest.mark.parametrize("overlay,status", [
    (None, korva.NOOVERLAY),
    (b"\0" * 13, korva.BADOVERLAY),
])
def test_open_failures_carry_the_status(sample_dir, tmp_path, overlay, status):
    directory = sample_copy(sample_dir, str(tmp_path / "d"), overlay)
    with pytest.raises(korva.Error) as caught:
        korva.List(directory)
    assert caught.value.status == status
    assert caught.value.text == korva.errstr(status)
    assert directory in str(caught.value)
    # Nothing is created: a missing overlay stays missing.
    assert sorted(os.listdir(directory)) == ["KORMAN.REC"] + ([] if overlay is None else ["KV1.OVL"])


def test_a_directory_without_a_list_is_nocatalogue(tmp_path):
    with pytest.raises(korva.Error) as caught:
        korva.List(tmp_path)  # a path object
    assert caught.value.status == korva.NOCATALOGUE
    assert isinstance(caught.value, Exception)


@pytest.mark.parametrize("name", ["", "   ", b""])
def test_an_empty_directory_name_is_refused(name):
    # The library would read it as the interpreter's folder.
    with pytest.raises(ValueError, match="open_default"):
        korva.List(name)


def test_reopen_picks_up_a_new_list_and_keeps_the_old_on_failure(pack, tmp_path):
    first = pack(b"issue: 1\nlabel: Sample list of invented routes\nQA1AA QA9MGR\n", "one")
    second = pack(b"issue: 2\nlabel: Sample list of invented routes\nQA1AA QB9MGR\n", "two")
    live = str(tmp_path / "live")
    shutil.copytree(first, live)
    with korva.List(live) as routes:
        os.remove(os.path.join(live, "KV1.OVL"))
        for name in ("KORMAN.REC", "KV2.OVL"):
            shutil.copy(os.path.join(second, name), live)
        assert routes.lookup("QA1AA").lines[1] == "QA9MGR"  # the snapshot
        routes.reopen()
        assert routes.lookup("QA1AA").text.endswith("Issue 2, Sample list of invented "
                                                    "routes\r\nQB9MGR\r\n")
        os.remove(os.path.join(live, "KV2.OVL"))
        with pytest.raises(korva.Error) as caught:
            routes.reopen()
        assert caught.value.status == korva.NOOVERLAY
        assert routes.lookup("QA1AA").lines[1] == "QB9MGR"


def test_status_sentences(sample_dir):
    for status in (korva.OK, korva.MISUSE, korva.NOMEM, korva.NOCATALOGUE, korva.NOOVERLAY,
                   korva.BADOVERLAY, korva.TOOSMALL):
        assert korva.errstr(status) not in ("", "unknown status")
    assert korva.errstr(9999) == "unknown status"
