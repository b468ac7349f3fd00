# SPDX-License-Identifier: MIT
"""List.routes: a lookup's routes as records, for a QSO date and a base call."""

import subprocess

import pytest

import korva

LIST = (b"issue: 5\nlabel: Routes\n"
        b"VP2ETN  K1XYZ   [until 2009-05-22]\n"
        b"VP2ETN  JN1RVS  [from 2009-05-23]\n"
        b"VP2ETN  LOTW or eQSL\n"
        b"K1ABC   W1XYZ - direct only\n"
        b"DD5PX   H\n"
        b"W1AW    @ BUREAU\n"
        b"QA1AA   Direct to P.O. Box 12, Springfield\n")

K1XYZ = korva.Route("via", "K1XYZ", (), None, None, "2009-05-22", "", True, 1)
JN1RVS = korva.Route("via", "JN1RVS", (), None, "2009-05-23", None, "", True, 2)
LOTW = korva.Route("text", None, ("lotw", "eqsl"), None, None, None, "LOTW or eQSL", True, 3)


@pytest.fixture
def routes_dir(pack):
    return pack(LIST, "routes")


def test_records_of_each_kind(routes_dir):
    with korva.List(routes_dir) as routes:
        assert routes.routes("vp2etn") == korva.RouteAnswer("VP2ETN", False, 3,
                                                            [K1XYZ, JN1RVS, LOTW])
        assert routes.routes("K1ABC").routes == [
            korva.Route("via", "W1XYZ", ("direct",), None, None, None, "direct only", True, 1)]
        assert routes.routes("DD5PX").routes[0].kind == "home"
        assert routes.routes("W1AW").routes == [
            korva.Route("not-via", None, ("bureau",), None, None, None, "BUREAU", True, 1)]
        assert routes.routes("QA1AA").routes[0][:3] == ("address", None, ("direct",))
        assert routes.routes("QA9ZZ") == korva.RouteAnswer("QA9ZZ", False, 0, [])
        assert routes.routes("  ").result == korva.RESULT_NOCALLSIGN


def test_the_routes_valid_on_a_date_come_first(routes_dir):
    with korva.List(routes_dir) as routes:
        assert routes.routes("VP2ETN", date="2010-01-01").routes == [
            JN1RVS, LOTW, K1XYZ._replace(valid=False)]
        assert routes.routes("VP2ETN", date="2009-05-22").routes == [
            K1XYZ, LOTW, JN1RVS._replace(valid=False)]
        for bad in ("2009-02-29", "22.05.2009", "2009-5-22"):
            with pytest.raises(ValueError):
                routes.routes("VP2ETN", date=bad)


def test_a_base_call_only_when_asked_and_said(routes_dir):
    with korva.List(routes_dir) as routes:
        assert routes.routes("OZ/DD5PX") == korva.RouteAnswer("OZ/DD5PX", False, 0, [])
        inferred = routes.routes("OZ/DD5PX", base_call=True)
        assert (inferred.callsign, inferred.inferred, inferred.result) == ("DD5PX", True, 1)
        assert routes.routes("k1abc/p", base_call=True).callsign == "K1ABC"
        assert routes.routes("VP2E/W1AW", base_call=True).callsign == "W1AW"
        assert routes.routes("OZ/QA9ZZ", base_call=True) == korva.RouteAnswer(
            "OZ/QA9ZZ", False, 0, [])


def test_the_records_are_those_korva_lookup_json_prints(routes_dir, korva_tool):
    import json
    done = subprocess.run([korva_tool, "lookup", "--json", "--date", "2010-01-01", "--dir",
                           routes_dir, "VP2ETN", "K1ABC", "QA1AA"],
                          stdout=subprocess.PIPE, check=True)
    printed = [json.loads(line)["routes"] for line in done.stdout.decode().splitlines()]
    with korva.List(routes_dir) as routes:
        made = [[r.as_json(with_valid=True) for r in routes.routes(call, date="2010-01-01").routes]
                for call in ("VP2ETN", "K1ABC", "QA1AA")]
    assert made == printed


def test_a_closed_list_refuses(routes_dir):
    routes = korva.List(routes_dir)
    routes.close()
    with pytest.raises(korva.Error) as raised:
        routes.routes("VP2ETN")
    assert raised.value.status == korva.MISUSE
