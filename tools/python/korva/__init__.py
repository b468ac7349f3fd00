# SPDX-License-Identifier: MIT
"""Korva from Python: through whom does a station want its QSL cards sent?

A thin ctypes layer over the native Korva library (libkorva.so.2; on
Windows KORVA64.DLL or KORVA32.DLL), with nothing to compile.

The handle interface, for new programs::

    import korva

    with korva.List("/usr/share/korva/sample") as routes:
        answer = routes.lookup("QA5HH")           # brief, as KvFindMgr
        print(answer.result, answer.text)         # -1, the title and QA5MGR
        full = routes.lookup("QA5HH", full=True)  # as KvFindFull

The five exports, as the logging programs of old call them:
:func:`set_path`, :func:`find_path`, :func:`find_mgr`, :func:`find_full`.

Text.  The library works on single-byte text and converts no code page.
Answers are decoded, and callsigns given as ``str`` encoded, as Latin-1
(:data:`ENCODING`): every byte becomes the character of the same number,
so nothing is lost and ``answer.text.encode("latin-1")`` gives the exact
bytes back. Lists packed by ``korva pack`` hold printable ASCII only, the
same in every code page; for a list written for DOS or Windows by other
means pass ``encoding="cp437"`` or ``"cp1252"`` to :class:`List`, or take
the bytes themselves with :meth:`List.lookup_bytes`.

The library.  ``libkorva.so.2`` is loaded by name through the system's
loader the first time it is needed; the environment variable
``KORVA_LIBRARY``, when set, names the file to load instead (a path, for
instance into a build tree). On Windows, where Python looks for DLLs
only in a few places, name the DLL's full path there, or add its folder
with os.add_dll_directory before the first call.
"""

import ctypes
import mmap
import os
import sys
import threading
from typing import List as _ListOf
from typing import NamedTuple, Optional, Union

__version__ = "2.0.0"

__all__ = [
    "Answer", "RawAnswer", "Route", "RouteAnswer", "ListInfo", "Error", "VersionError", "List",
    "set_path", "find_path", "find_mgr", "find_full",
    "find_directory", "search_places", "errstr", "list_version",
    "library_path", "ENCODING",
    "OK", "MISUSE", "NOMEM", "NOCATALOGUE", "NOOVERLAY", "BADOVERLAY",
    "TOOSMALL", "NOFILES", "BRIEF", "FULL", "RESULT_NOCALLSIGN",
]

#: How answers are decoded and ``str`` callsigns encoded by default.
ENCODING = "latin-1"

# Status codes of the handle interface.
OK = 0
MISUSE = 1
NOMEM = 2
NOCATALOGUE = 3
NOOVERLAY = 4
BADOVERLAY = 5
TOOSMALL = 6
NOFILES = 7

# Modes of a lookup through a list.
BRIEF = 0
FULL = 1

#: The result of a lookup of an empty callsign.
RESULT_NOCALLSIGN = 303

# The interface version that brought korva_find_directory,
# korva_search_places and korva_open_default.
_VERSION_1_1 = 1001000
# The interface version that brought korva_routes.
_VERSION_1_2 = 1002000

# korva_route's kinds and method bits, by their names in korva lookup --json.
_ROUTE_KINDS = ("via", "home", "not-via", "address", "pirate", "text")
_METHODS = (("direct", 1), ("bureau", 2), ("oqrs", 4), ("lotw", 8), ("eqsl", 16))
# korva_routes' flag: answer a portable call for its base call.
_BASE_CALL = 1

# Every answer of a found or not-found callsign begins with these words.
_TITLE_START = "Korva QSL Manager List, "

# KvFindPath's directory buffer: 260 characters and the NUL.
_DIRECTORY_BYTES = 261
# The first answer buffer of a list; a longer answer grows it.
_FIRST_ANSWER_BYTES = 4096
# Room the exports' answer gets beyond its route lines: the title's fixed
# words and issue, the messages' words and a directory of any length.
_FIXED_ROOM = 64 * 1024
# The longest line one 13-byte overlay entry can give, with room to spare.
_LINE_ROOM = 192
_ENTRY_BYTES = 13

PathText = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
CallText = Union[str, bytes]


class Answer(NamedTuple):
    """A lookup's answer as text, and its result as the exports give it.

    ``result``: 0 not found, -1 found with one line reported briefly,
    n >= 1 found with n lines, 303 an empty callsign (or 303 route lines);
    through the exports also 301 (no catalogue) and 302 (overlay missing or
    corrupt). Lines end with CR LF.
    """

    text: str
    result: int

    @property
    def found(self) -> bool:
        """Whether the answer gives routes for the callsign."""
        if self.result == 0 or self.result < -1:
            return False
        # 301 to 303 are also the messages' results; a found answer has
        # the title line in front.
        return not 301 <= self.result <= 303 or self.text.startswith(_TITLE_START)

    @property
    def lines(self) -> _ListOf[str]:
        """The answer's lines without their CR LF, the title line first."""
        lines = self.text.split("\r\n")
        if lines and lines[-1] == "":
            lines.pop()
        return lines


class ListInfo(NamedTuple):
    """Which list a :class:`List` answers from (:meth:`List.info`).

    ``made`` is when the pair was made, as "YYYY-MM-DDTHH:MM:SSZ" (UTC), and
    ``made_time`` the same in seconds since 1970-01-01 UTC; both are None
    when the pair does not say (packed from a list without ``made:``).
    ``label`` is decoded with the list's encoding.
    """

    issue: int
    label: str
    made: Optional[str]
    made_time: Optional[int]

    def age_days(self, now: Optional[float] = None) -> Optional[int]:
        """Whole days since the pair was made (``now``: seconds since
        1970, by default the time now), or None when not known."""
        if self.made_time is None:
            return None
        import time
        current = time.time() if now is None else now
        return max(0, int(current - self.made_time) // 86400)


class _ListInfoStruct(ctypes.Structure):
    # korva_list_info of korva_list.h
    _fields_ = [("size", ctypes.c_uint32), ("issue", ctypes.c_int32),
                ("made_time", ctypes.c_int64), ("label_length", ctypes.c_uint32),
                ("made", ctypes.c_char * 24), ("label", ctypes.c_char * 256)]


class RawAnswer(NamedTuple):
    """A lookup's answer as the exact bytes the library wrote, and its result."""

    data: bytes
    result: int


class Route(NamedTuple):
    """One route line of an answer read as a record (korva_routes).

    ``kind``: "via", "home", "not-via", "address", "pirate" or "text";
    ``manager``: the manager's callsign, or None; ``methods``: a tuple of
    "direct", "bureau", "oqrs", "lotw", "eqsl" (for "not-via" the ones ruled
    out); ``since``: the callbook year of a "X: 95 or later CBA" route, or
    None; ``from_`` and ``until``: the QSO period, "YYYY-MM-DD" or None;
    ``text``: what the line says besides these; ``valid``: whether the
    route holds on the date asked (True when none was); ``number``: its
    place among the answer's lines, from 1.
    """

    kind: str
    manager: Optional[str]
    methods: tuple
    since: Optional[int]
    from_: Optional[str]
    until: Optional[str]
    text: str
    valid: bool
    number: int

    def as_json(self, with_valid: bool = False) -> dict:
        """The record with the member names of ``korva lookup --json``."""
        record = {"kind": self.kind, "manager": self.manager, "methods": list(self.methods),
                  "since": self.since, "from": self.from_, "until": self.until,
                  "text": self.text}
        if with_valid:
            record["valid"] = self.valid
        return record


class RouteAnswer(NamedTuple):
    """The routes of a lookup (:meth:`List.routes`).

    ``callsign``: the callsign answered for, trimmed and upper-cased: the
    one asked, or its base call when ``inferred``; ``result``: 0 not found,
    the count of routes when found, 303 for an empty callsign; ``routes``:
    the records, those valid on the date asked first.
    """

    callsign: str
    inferred: bool
    result: int
    routes: _ListOf[Route]


class _CRoute(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int32), ("methods", ctypes.c_uint32),
                ("since", ctypes.c_int32), ("valid", ctypes.c_int32),
                ("number", ctypes.c_int32), ("reserved", ctypes.c_int32),
                ("manager", ctypes.c_char_p), ("from_", ctypes.c_char_p),
                ("until", ctypes.c_char_p), ("text", ctypes.c_char_p)]


class _CRouteAnswer(ctypes.Structure):
    _fields_ = [("count", ctypes.c_size_t), ("size", ctypes.c_size_t),
                ("result", ctypes.c_int32), ("inferred", ctypes.c_int32),
                ("callsign", ctypes.c_char_p), ("routes", ctypes.POINTER(_CRoute))]


class Error(Exception):
    """A failure of the library or of this module.

    ``status`` is the handle interface's status code (``korva.NOCATALOGUE``
    and so on), or None for a failure that has none (the library cannot be
    loaded, or is too old); ``text`` is the library's sentence for the
    status (korva_errstr), or this module's own.
    """

    def __init__(self, status: Optional[int], text: str, where: str = "") -> None:
        super().__init__("%s: %s" % (where, text) if where else text)
        self.status = status
        self.text = text
        self.where = where


class VersionError(Error):
    """The loaded library is older than the function called needs."""


_lock = threading.Lock()
_library = None  # type: Optional[ctypes.CDLL]
_library_name = ""


def _library_to_load() -> str:
    named = os.environ.get("KORVA_LIBRARY", "")
    if named:
        return named
    if sys.platform == "win32":
        return "KORVA64.DLL" if ctypes.sizeof(ctypes.c_void_p) == 8 else "KORVA32.DLL"
    return "libkorva.so.2"


def _declare(lib, name, restype, argtypes) -> None:
    try:
        function = getattr(lib, name)
    except AttributeError:
        return  # an older library; the callers check the version first
    function.restype = restype
    function.argtypes = argtypes


def _declare_all(lib) -> None:
    c_char_p, c_void_p, c_int, c_size_t = (ctypes.c_char_p, ctypes.c_void_p,
                                           ctypes.c_int, ctypes.c_size_t)
    size_p = ctypes.POINTER(c_size_t)
    for name in ("KvFindMgr", "KvFindFull"):
        _declare(lib, name, ctypes.c_int32, [c_char_p, c_void_p])
    _declare(lib, "KvFindPath", ctypes.c_int32, [c_void_p])
    _declare(lib, "KvSetPath", ctypes.c_int32, [c_char_p])
    _declare(lib, "korva_open", c_int, [c_char_p, ctypes.POINTER(c_void_p)])
    _declare(lib, "korva_reopen", c_int, [c_void_p])
    _declare(lib, "korva_lookup", c_int, [c_void_p, c_char_p, c_int, c_void_p, c_size_t,
                                          size_p, ctypes.POINTER(ctypes.c_int32)])
    _declare(lib, "korva_close", None, [c_void_p])
    _declare(lib, "korva_errstr", c_char_p, [c_int])
    _declare(lib, "korva_list_version", c_int, [])
    _declare(lib, "korva_find_directory", c_int, [c_void_p, c_size_t, size_p])
    _declare(lib, "korva_search_places", c_int, [c_void_p, c_size_t, size_p])
    _declare(lib, "korva_open_default", c_int, [ctypes.POINTER(c_void_p)])
    _declare(lib, "korva_routes", c_int, [c_void_p, c_char_p, c_char_p, ctypes.c_uint,
                                          c_void_p, c_size_t, ctypes.POINTER(_CRouteAnswer)])
    _declare(lib, "korva_info", c_int, [c_void_p, ctypes.POINTER(_ListInfoStruct)])


def _lib():
    """The loaded library, loaded on first use."""
    global _library, _library_name
    with _lock:
        if _library is None:
            name = _library_to_load()
            try:
                # The exports are stdcall in the 32-bit DLL, which has no
                # handle interface; 64-bit Windows has one convention.
                loader = ctypes.WinDLL if sys.platform == "win32" else ctypes.CDLL
                loaded = loader(name)
            except OSError as error:
                raise Error(None, "cannot load the Korva library %s: %s (install it, or name "
                            "the file in KORVA_LIBRARY)" % (name, error)) from None
            _declare_all(loaded)
            _library, _library_name = loaded, name
        return _library


def library_path() -> str:
    """The name or path of the library loaded (loading it if need be)."""
    _lib()
    return _library_name


def errstr(status: int) -> str:
    """The library's sentence for a status code (korva_errstr)."""
    return _lib().korva_errstr(status).decode("ascii", "replace")


def list_version() -> int:
    """The handle interface version of the loaded library,
    major * 1000000 + minor * 1000 + patch (korva_list_version)."""
    lib = _lib()
    if not hasattr(lib, "korva_list_version"):
        return 0
    return int(lib.korva_list_version())


def _version_text(number: int) -> str:
    return "%d.%d.%d" % (number // 1000000, number // 1000 % 1000, number % 1000)


def _need_version_1_1(what: str):
    lib = _lib()
    have = list_version()
    if have < _VERSION_1_1 or not hasattr(lib, "korva_find_directory"):
        raise VersionError(None, "the loaded library %s implements version %s of the handle "
                           "interface; %s needs version 1.1 or later" %
                           (_library_name, _version_text(have), what))
    return lib


def _failure(status: int, where: str) -> Error:
    return Error(status, errstr(status), where)


def _as_bytes(text: CallText, encoding: str, what: str) -> bytes:
    data = text.encode(encoding) if isinstance(text, str) else bytes(text)
    if b"\0" in data:
        raise ValueError("%s holds a NUL character" % what)
    return data


# Directory names are the system's single-byte text: the ANSI code page
# on Windows (where os.fsencode would give UTF-8), the file system's
# encoding elsewhere.
def _path_bytes(path: PathText) -> bytes:
    path = os.fspath(path)
    if sys.platform == "win32" and isinstance(path, str):
        return _as_bytes(path, "mbcs", "the directory")
    return _as_bytes(os.fsencode(path), ENCODING, "the directory")


def _path_text(data: bytes) -> str:
    return data.decode("mbcs", "replace") if sys.platform == "win32" else os.fsdecode(data)


def _sized_text(function, where: str) -> bytes:
    """Calls a function that writes into caller room as korva_lookup does,
    again with the room it reports when the first is too small."""
    size = 1024
    while True:
        room = ctypes.create_string_buffer(size)
        length = ctypes.c_size_t()
        status = function(room, size, ctypes.byref(length))
        if status == TOOSMALL and length.value + 1 > size:
            size = length.value + 1
            continue
        if status != OK:
            raise _failure(status, where)
        return room.raw[:length.value]


class List:
    """An open data directory of the handle interface (korva_list).

    ``List(directory)`` opens the directory named (relative names are taken
    relative to the current directory now); :meth:`open_default` opens the
    one the standard search chooses. Use it in ``with``, or call
    :meth:`close`. A list answers from the files it opened until
    :meth:`reopen`; use one list from one thread at a time (different lists
    may be used from different threads at once).

    The library reads an empty directory name as the folder of the host's
    executable, which for Python is the interpreter's: that is refused here
    (ValueError); name the directory, or use :meth:`open_default`.
    Raises :class:`Error` with the status when the directory cannot be
    opened (``korva.NOCATALOGUE``, ``NOOVERLAY``, ``BADOVERLAY``, ...).
    """

    def __init__(self, directory: PathText, *, encoding: str = ENCODING) -> None:
        self._handle = ctypes.c_void_p()
        self.encoding = encoding
        self.directory = os.fspath(directory)
        name = _path_bytes(directory)
        if not name.strip(b" "):
            raise ValueError("an empty directory name means the interpreter's folder to the "
                             "library; name the data directory, or use List.open_default()")
        self._buffer = ctypes.create_string_buffer(_FIRST_ANSWER_BYTES)
        self._route_room = ctypes.create_string_buffer(_FIRST_ANSWER_BYTES)
        status = _lib().korva_open(name, ctypes.byref(self._handle))
        if status != OK:
            raise _failure(status, "korva_open %s" % self.directory)

    @classmethod
    def open_default(cls, *, encoding: str = ENCODING) -> "List":
        """Opens the data directory the standard search chooses
        (korva_open_default; see :func:`search_places`). Needs a library of
        interface version 1.1 or later (:class:`VersionError` otherwise);
        :class:`Error` with ``korva.NOCATALOGUE`` when no place holds a list."""
        lib = _need_version_1_1("List.open_default")
        self = cls.__new__(cls)
        self._handle = ctypes.c_void_p()
        self.encoding = encoding
        self.directory = ""
        self._buffer = ctypes.create_string_buffer(_FIRST_ANSWER_BYTES)
        self._route_room = ctypes.create_string_buffer(_FIRST_ANSWER_BYTES)
        status = lib.korva_open_default(ctypes.byref(self._handle))
        if status != OK:
            raise _failure(status, "korva_open_default")
        try:
            self.directory = find_directory() or ""
        except Error:
            pass  # only the name shown is missing; the list is open
        return self

    @property
    def closed(self) -> bool:
        """Whether the list has been closed."""
        return not self._handle.value

    def lookup_bytes(self, callsign: CallText, full: bool = False) -> RawAnswer:
        """Looks a callsign up; the answer as the exact bytes, with its result.

        Brief (as KvFindMgr) by default, full (as KvFindFull) with
        ``full=True``. A ``str`` callsign is encoded with the list's
        encoding. Raises :class:`Error` (``korva.MISUSE`` on a closed list,
        ``korva.NOMEM``); a long answer is fetched whole, never cut."""
        call = _as_bytes(callsign, self.encoding, "the callsign")
        mode = FULL if full else BRIEF
        lib = _lib()
        length, result = ctypes.c_size_t(), ctypes.c_int32()
        while True:
            status = lib.korva_lookup(self._handle, call, mode, self._buffer,
                                      len(self._buffer), ctypes.byref(length),
                                      ctypes.byref(result))
            if status != TOOSMALL or length.value + 1 <= len(self._buffer):
                break
            self._buffer = ctypes.create_string_buffer(length.value + 1)
        if status != OK:
            where = "korva_lookup (the list is closed)" if self.closed else "korva_lookup"
            raise _failure(status, where)
        return RawAnswer(self._buffer.raw[:length.value], int(result.value))

    def lookup(self, callsign: CallText, full: bool = False) -> Answer:
        """As :meth:`lookup_bytes`, with the answer decoded with the list's
        encoding (Latin-1 unless another was given)."""
        data, result = self.lookup_bytes(callsign, full)
        return Answer(data.decode(self.encoding), result)

    def routes(self, callsign: CallText, date: Optional[str] = None,
               base_call: bool = False) -> RouteAnswer:
        """The callsign's routes as records (korva_routes).

        ``date``: a QSO date "YYYY-MM-DD": the routes that hold on it come
        first, the others after them with ``valid`` False. ``base_call``:
        a callsign with "/" that has no entry is answered for its base call
        (OZ/DD5PX: DD5PX), and the answer says so in ``inferred``. Raises
        ValueError for a date that is not a real day written YYYY-MM-DD,
        :class:`VersionError` for a library before version 1.2, and
        :class:`Error`."""
        lib = _lib()
        if list_version() < _VERSION_1_2 or not hasattr(lib, "korva_routes"):
            raise VersionError(None, "the loaded library %s implements version %s of the "
                               "handle interface; List.routes needs version 1.2 or later" %
                               (_library_name, _version_text(list_version())))
        call = _as_bytes(callsign, self.encoding, "the callsign")
        day = None if date is None else _as_bytes(date, "ascii", "the date")
        flags = _BASE_CALL if base_call else 0
        found = _CRouteAnswer()
        room = self._route_room
        while True:
            status = lib.korva_routes(self._handle, call, day, flags, room, len(room),
                                      ctypes.byref(found))
            if status != TOOSMALL or found.size <= len(room):
                break
            room = self._route_room = ctypes.create_string_buffer(found.size)
        if status == MISUSE and not self.closed and day:
            raise ValueError("date %r is not a day written YYYY-MM-DD" % date)
        if status != OK:
            where = "korva_routes (the list is closed)" if self.closed else "korva_routes"
            raise _failure(status, where)
        return RouteAnswer(found.callsign.decode(self.encoding), bool(found.inferred),
                           int(found.result),
                           [self._route_of(found.routes[i]) for i in range(found.count)])

    def _route_of(self, record: "_CRoute") -> Route:
        def text(value: Optional[bytes]) -> str:
            return (value or b"").decode(self.encoding)

        def or_none(value: Optional[bytes]) -> Optional[str]:
            return text(value) or None

        kind = _ROUTE_KINDS[record.kind] if 0 <= record.kind < len(_ROUTE_KINDS) else "text"
        methods = tuple(name for name, bit in _METHODS if record.methods & bit)
        return Route(kind, or_none(record.manager), methods, record.since or None,
                     or_none(record.from_), or_none(record.until), text(record.text),
                     bool(record.valid), int(record.number))
    def info(self) -> ListInfo:
        """The issue, label and time made of the pair the list answers from
        (korva_info; no file is read). Needs interface version 1.2 or later
        (:class:`VersionError` otherwise); :class:`Error` with
        ``korva.MISUSE`` on a closed list."""
        lib = _lib()
        have = list_version()
        if have < _VERSION_1_2 or not hasattr(lib, "korva_info"):
            raise VersionError(None, "the loaded library %s implements version %s of the "
                               "handle interface; List.info needs version 1.2 or later" %
                               (_library_name, _version_text(have)))
        filled = _ListInfoStruct()
        filled.size = ctypes.sizeof(_ListInfoStruct)
        status = lib.korva_info(self._handle, ctypes.byref(filled))
        if status != OK:
            where = "korva_info (the list is closed)" if self.closed else "korva_info"
            raise _failure(status, where)
        made = filled.made.decode("ascii") or None
        return ListInfo(int(filled.issue), filled.label.decode(self.encoding), made,
                        None if filled.made_time < 0 else int(filled.made_time))

    def reopen(self) -> None:
        """Reads the directory anew, to answer from a newly published list.
        On failure (:class:`Error`) the list keeps answering from its files."""
        status = _lib().korva_reopen(self._handle)
        if status != OK:
            raise _failure(status, "korva_reopen %s" % self.directory)

    def close(self) -> None:
        """Closes the list; closing it again does nothing."""
        handle = getattr(self, "_handle", None)
        if handle is not None and handle.value and _library is not None:
            _library.korva_close(handle)
            self._handle = ctypes.c_void_p()

    def __enter__(self) -> "List":
        return self

    def __exit__(self, *exc_info) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return "<korva.List %r %s>" % (self.directory, state)


def find_directory() -> Optional[str]:
    """The data directory the standard search chooses (korva_find_directory),
    or None when no place searched holds a usable list. Needs interface
    version 1.1 or later."""
    lib = _need_version_1_1("korva.find_directory")
    try:
        found = _sized_text(lib.korva_find_directory, "korva_find_directory")
    except Error as error:
        if error.status == NOCATALOGUE:
            return None
        raise
    return _path_text(found)


def search_places() -> _ListOf[str]:
    """Every place the standard search looks, in order
    (korva_search_places). Needs interface version 1.1 or later."""
    lib = _need_version_1_1("korva.search_places")
    text = _path_text(_sized_text(lib.korva_search_places, "korva_search_places"))
    return [place for place in text.split("\n") if place]


# The five exports. They share one state in the library, keep the data
# directory as the process's current directory after every lookup, and are
# never told a buffer's size.

_export_directory = None  # type: Optional[str]


def set_path(path: PathText) -> bool:
    """KvSetPath: sets the exports' data directory. True when a usable list
    is there; the directory is set either way, and lookups answer 301
    naming it while no list is there."""
    global _export_directory
    name = _path_bytes(path)
    usable = _lib().KvSetPath(name) == 1
    trimmed = _path_text(name).strip(" ")
    _export_directory = os.path.abspath(trimmed) if trimmed else None
    return usable


def find_path() -> Optional[str]:
    """KvFindPath: where a list is found (for a native library, only in the
    host executable's directory, the interpreter's for Python), or None.
    Does not set the directory; deletes zero-length KORMAN.REC files met."""
    room = ctypes.create_string_buffer(_DIRECTORY_BYTES)
    if _lib().KvFindPath(room) != 1:
        return None
    return _path_text(room.value)


def _largest_file(directory: str) -> int:
    largest = 0
    try:
        with os.scandir(directory) as entries:
            for entry in entries:
                try:
                    if entry.is_file():
                        largest = max(largest, entry.stat().st_size)
                except OSError:
                    pass
    except OSError:
        pass
    return largest


def _export_answer_bytes(callsign_bytes: int) -> int:
    # No answer is longer than a line for every entry of the overlay, which
    # is one of the files of the data directory, plus the fixed room; a
    # not-found answer also repeats the callsign asked for.
    directory = _export_directory
    if directory is None:
        directory = os.path.dirname(os.path.realpath(sys.executable))
    entries = _largest_file(directory) // _ENTRY_BYTES + 1
    return _FIXED_ROOM + _LINE_ROOM * entries + 2 * callsign_bytes


def _export_lookup(function_name: str, callsign: CallText) -> Answer:
    call = _as_bytes(callsign, ENCODING, "the callsign")
    size = _export_answer_bytes(len(call))
    # Anonymous memory: all NUL (an empty text on entry, as the exports
    # need), and only the pages the library writes are ever touched.
    room = mmap.mmap(-1, size)
    try:
        holder = ctypes.c_char.from_buffer(room)
        try:
            result = getattr(_lib(), function_name)(call, ctypes.addressof(holder))
            end = room.find(b"\0")
            data = room[:end if end >= 0 else size]
        finally:
            del holder
    finally:
        room.close()
    return Answer(data.decode(ENCODING), int(result))


def find_mgr(callsign: CallText) -> Answer:
    """KvFindMgr: the brief answer through the five exports."""
    return _export_lookup("KvFindMgr", callsign)


def find_full(callsign: CallText) -> Answer:
    """KvFindFull: the full answer through the five exports."""
    return _export_lookup("KvFindFull", callsign)
