# SPDX-License-Identifier: MIT
"""List.info(): the issue, label and time made of the list a List answers from."""

import calendar

import pytest

import korva


def test_a_list_that_gives_its_time_made(pack):
    directory = pack(b"issue: 77\nlabel: Winter, final\nmade: 2026-12-24T18:05:09Z\n"
                     b"QA1AA QA1MGR\n")
    with korva.List(directory) as routes:
        info = routes.info()
    assert info == korva.ListInfo(77, "Winter, final", "2026-12-24T18:05:09Z",
                                  calendar.timegm((2026, 12, 24, 18, 5, 9)))
    assert info.age_days(now=info.made_time + 3 * 86400 + 5) == 3
    assert info.age_days(now=info.made_time - 10) == 0


def test_the_sample_does_not_say_when_it_was_made(sample_dir):
    with korva.List(sample_dir) as routes:
        info = routes.info()
    assert (info.issue, info.label) == (1, "Sample list of invented routes")
    assert info.made is None and info.made_time is None and info.age_days() is None


def test_reopen_picks_up_the_new_pairs_info(tmp_path, korva_tool):
    import subprocess
    out = tmp_path / "dir"
    for issue, made in ((5, b"2025-01-01T00:00:00Z"), (6, b"2026-06-30T12:00:00Z")):
        source = tmp_path / ("list%d.txt" % issue)
        source.write_bytes(b"issue: %d\nlabel: L%d\nmade: %s\nQA1AA QA1MGR\n" % (issue, issue, made))
        if issue == 5:
            subprocess.run([korva_tool, "pack", str(source), "-o", str(out)], check=True,
                           stdout=subprocess.DEVNULL)
            routes = korva.List(str(out))
            assert routes.info().made == "2025-01-01T00:00:00Z"
        else:
            subprocess.run([korva_tool, "pack", str(source), "-o", str(out)], check=True,
                           stdout=subprocess.DEVNULL)
    # The open list still answers from the pair it read.
    assert routes.info().issue == 5
    routes.reopen()
    assert routes.info() == korva.ListInfo(6, "L6", "2026-06-30T12:00:00Z",
                                           calendar.timegm((2026, 6, 30, 12, 0, 0)))
    routes.close()
    with pytest.raises(korva.Error) as raised:
        routes.info()
    assert raised.value.status == korva.MISUSE
