/* SPDX-License-Identifier: MIT */
/* korva_list.h -- the handle interface of the Korva library, version 1.2.
 *
 * The five functions of korva.h are a frozen contract with the logging
 * programs written for them: they are never told the size of a buffer, and
 * every lookup reads the catalogue and the overlay afresh, makes the data
 * directory the process's current directory and works on one library-wide
 * state. This interface is for new hosts. A data directory is opened once
 * as a korva_list; any number of callsigns are then looked up through it,
 * each into a buffer whose size the caller passes; the list is closed when
 * the host is done with it.
 *
 *   korva_list *list;
 *   int status = korva_open("/home/op/korva", &list);
 *   if (status != KORVA_OK) {
 *     fprintf(stderr, "%s\n", korva_errstr(status));
 *   } else {
 *     char answer[4096];
 *     size_t length;
 *     int32_t result;
 *     status = korva_lookup(list, "QA5HH", KORVA_BRIEF, answer,
 *                           sizeof answer, &length, &result);
 *     if (status == KORVA_OK) fwrite(answer, 1, length, stdout);
 *     korva_close(list);
 *   }
 *
 * Answers.  A lookup through a list writes exactly the bytes, and gives
 * exactly the result, that KvFindMgr (brief mode) or KvFindFull (full
 * mode) give for the same data files and the same callsign: the title
 * line, the route lines with their rewrites, the not-found lines, results
 * 0, -1 and n, and 303 with "No Callsign Entered!" for a callsign that is
 * empty once blanks are trimmed. Lines end with CR LF.
 *
 * What differs from the five exports:
 *  - Nothing outside the list changes. No current directory is changed,
 *    no file is created or deleted, no file is written, and nothing is
 *    kept in the library between calls: every list is independent.
 *  - The data files are read when the list is opened. A catalogue that is
 *    not usable and an overlay that is missing or of another issue make
 *    korva_open fail with KORVA_NOCATALOGUE, KORVA_NOOVERLAY or
 *    KORVA_BADOVERLAY, where a lookup through the exports answers 301 or
 *    302 with a message naming the file (and creates a missing overlay
 *    empty). A lookup through a list therefore never gives 301 or 302.
 *  - The mode is an argument, and the answer buffer is only written: the
 *    exports' request for a full lookup by "FULL LOOKUP" in the buffer
 *    does not exist here.
 *  - Answers do not depend on earlier lookups. They are the answers the
 *    exports give to the first lookup after the library is loaded; later
 *    lookups through the exports can differ from them only for damaged
 *    files, whose entries point in front of the start of the overlay and
 *    so make the exports reuse bytes of an earlier lookup.
 *
 * Snapshots.  A list answers from the pair of files it opened, for as long
 * as it is open. When the publisher replaces the pair (korva pack writes
 * the new overlay under its own name, then replaces KORMAN.REC by a
 * rename, then removes the old overlay), an open list goes on answering
 * from the old pair, whole and unmixed. korva_reopen, or a new korva_open,
 * picks up the new pair. A file changed in place while a list has it open
 * (rewritten rather than replaced) gives answers that may mix old and new
 * bytes; a list never reads outside the files it opened and never writes
 * past a buffer, whatever the files hold. On POSIX systems a list holds the
 * overlay mapped into memory: a program that cuts the overlay short in
 * place, rather than replacing it, while a list has it open may see the
 * process stopped by the system (SIGBUS). Publish by replacing files.
 *
 * Threads.  A korva_list may be used by one thread at a time: the host
 * must not let two calls on the same list overlap. Different lists may be
 * used at the same time from different threads, without any lock, and
 * alongside calls of the five exports. korva_errstr and
 * korva_list_version may be called from any thread at any time;
 * korva_find_directory, korva_search_places and korva_open_default too,
 * as long as no thread changes the environment meanwhile (they read it).
 *
 * Text.  Directory names and callsigns are NUL-terminated single-byte text
 * (the system's ANSI code page on Windows), as for the exports. Answers
 * are byte strings whose length is reported: a damaged file can put NUL
 * bytes into an answer, and the reported length counts them.
 *
 * Stability.  The functions below keep their names, arguments and meaning
 * in every release of version 1; later releases may add functions, status
 * codes and modes, never remove or change one. Check korva_list_version()
 * against KORVA_LIST_VERSION_NUMBER when the library is loaded at run time.
 */
#ifndef KORVA_LIST_H_
#define KORVA_LIST_H_

#include <stddef.h>
#include <stdint.h>

#define KORVA_LIST_VERSION "1.2.0"
/* major * 1000000 + minor * 1000 + patch */
#define KORVA_LIST_VERSION_NUMBER 1002000

#if defined(_WIN32)
#if defined(KORVA_BUILDING_LIBRARY)
#define KORVA_LIST_API __declspec(dllexport)
#else
#define KORVA_LIST_API
#endif
#else
#define KORVA_LIST_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An open data directory. Opaque: made by korva_open, ended by
 * korva_close. */
typedef struct korva_list korva_list;

/* Status codes: what every function but korva_close reports. */
#define KORVA_OK 0          /* done */
#define KORVA_MISUSE 1      /* a null list or pointer, or an unknown mode */
#define KORVA_NOMEM 2       /* out of memory; nothing was changed */
#define KORVA_NOCATALOGUE 3 /* KORMAN.REC absent, unreadable, under 40 bytes or over 1 MiB */
#define KORVA_NOOVERLAY 4   /* the overlay named by the catalogue cannot be opened */
#define KORVA_BADOVERLAY 5  /* the overlay is not of the catalogue's issue */
#define KORVA_TOOSMALL 6    /* the answer does not fit the buffer given */
#define KORVA_NOFILES 7   /* the system would open no more files (no handle or descriptor left) */

/* Modes of korva_lookup. */
#define KORVA_BRIEF 0 /* as KvFindMgr: a one-line answer is cut at " - " */
#define KORVA_FULL 1  /* as KvFindFull: a one-line answer is split at " - " */

/* The result of a lookup of an empty callsign, as the exports give it. A
 * callsign with 303 route lines gives 303 as well; its answer begins with
 * the title line. */
#define KORVA_RESULT_NOCALLSIGN 303

/* Opens the data directory `directory` and on success sets *list to a new
 * list. The directory is named as for KvSetPath (blanks at both ends are
 * ignored; backslash and slash both separate names); NULL or an empty text
 * stands for the directory of the host program's executable, where the
 * exports look when no directory is set. A relative name is taken
 * relative to the current directory at the time of this call.
 *
 * Reads the catalogue KORMAN.REC and the overlay's header once, and keeps
 * the overlay open (or mapped) until korva_close; opens both files for
 * reading only, never creates or locks a file. When the publisher replaces
 * the pair while the list is being opened, the new pair is read instead;
 * a pair caught half replaced (an overlay written by korva pack whose
 * header counts other index entries than the catalogue, as between the
 * two renames that replace a pair of the same issue) is read again a few
 * times within about 1.5 ms, then refused with KORVA_BADOVERLAY. A file
 * that another program holds open without sharing (a lookup through the
 * five exports on Windows) is waited for, up to about 25 ms.
 *
 * A KORMAN.REC larger than 1 MiB is not a catalogue (a real one is a few
 * dozen bytes): KORVA_NOCATALOGUE. The korva tool applies the same limit.
 *
 * Returns KORVA_OK, or KORVA_NOCATALOGUE, KORVA_NOOVERLAY,
 * KORVA_BADOVERLAY, KORVA_NOFILES (the process or the system has no file
 * descriptor or handle left), KORVA_NOMEM or KORVA_MISUSE (list is NULL);
 * on any failure *list is set to NULL and nothing stays open. */
KORVA_LIST_API int korva_open(const char *directory, korva_list **list);

/* Reads the data directory of `list` anew, as korva_open did: afterwards
 * the list answers from the pair of files that is there now. On failure
 * the list keeps answering from the files it had, and the status says why
 * the new ones could not be used. Returns the status codes of korva_open;
 * KORVA_MISUSE for a NULL list. */
KORVA_LIST_API int korva_reopen(korva_list *list);

/* Looks `callsign` up (NULL reads as an empty text) in KORVA_BRIEF or
 * KORVA_FULL mode and writes the answer into `answer`, `size` bytes long,
 * followed by one NUL byte.
 *
 * *result receives the lookup's result, exactly as KvFindMgr or KvFindFull
 * give it: 0 not found, -1 found with one line reported briefly, n >= 1
 * found with n lines, 303 empty callsign. *length receives the length of
 * the answer in bytes, not counting the NUL: the buffer needs length + 1
 * bytes. `length` and `result` may be NULL when not wanted.
 *
 * Returns KORVA_OK when the answer was written. KORVA_TOOSMALL when size
 * is below length + 1: then nothing is written but a NUL in answer[0]
 * (when size is above 0), and *length and *result are set, so that the
 * host can call again with a larger buffer; size 0 with a NULL answer asks
 * only for the length. KORVA_NOMEM when the answer could not be built, and
 * KORVA_MISUSE for a NULL list, an unknown mode or a NULL answer with size
 * above 0; then *length and *result are not set. */
KORVA_LIST_API int korva_lookup(korva_list *list, const char *callsign,
                                int mode, char *answer, size_t size,
                                size_t *length, int32_t *result);

/* Closes the list and frees everything it holds. NULL is allowed and does
 * nothing. The list must not be used afterwards. */
KORVA_LIST_API void korva_close(korva_list *list);

/* A short English sentence for a status code, without a line end; an
 * unknown code gives "unknown status". The text is static. */
KORVA_LIST_API const char *korva_errstr(int status);

/* The version of this interface that the library implements,
 * major * 1000000 + minor * 1000 + patch (KORVA_LIST_VERSION_NUMBER of
 * the header it was built with). */
KORVA_LIST_API int korva_list_version(void);

/* Since 1.1: the standard search for the data directory, for a host that
 * lets the user install the list in the usual place rather than naming its
 * directory. The places, in order, on Linux and other POSIX systems:
 *
 *   1. $KORVA_DIR, when set and not empty (a relative name is taken from
 *      the current directory);
 *   2. $XDG_DATA_HOME/korva; $HOME/.local/share/korva when XDG_DATA_HOME
 *      is unset, empty or relative;
 *   3. korva under each absolute entry of $XDG_DATA_DIRS, in order
 *      (/usr/local/share/korva and /usr/share/korva when it is unset or
 *      empty);
 *   4. the directory of the host program's executable.
 *
 * On Windows: 1, then 4. The first place whose KORMAN.REC is at least 40
 * bytes long (the test KvSetPath makes) is chosen. The environment is read
 * at each call; nothing is created, written, locked or kept. A place
 * named twice is searched once. korva_open(NULL) keeps its meaning: the
 * host executable's directory alone. */

/* Writes the directory the search chooses into `directory`, `size` bytes
 * long, followed by a NUL: absolute, without a final separator (but for a
 * root such as "/"). *length receives its length without the NUL (length
 * may be NULL). Returns KORVA_OK; KORVA_TOOSMALL when size is below
 * length + 1 (then only a NUL is written, in directory[0] when size is
 * above 0, and *length is set: size 0 with a NULL directory asks for the
 * length); KORVA_NOCATALOGUE when no place searched holds a usable
 * catalogue (nothing is written); KORVA_MISUSE for a NULL directory with
 * size above 0; KORVA_NOMEM. */
KORVA_LIST_API int korva_find_directory(char *directory, size_t size,
                                        size_t *length);

/* Writes every place the search looks, in order, each followed by '\n',
 * then a NUL, into `places` as korva_find_directory writes its directory
 * (KORVA_TOOSMALL, KORVA_MISUSE and KORVA_NOMEM likewise). For a message
 * that tells the user where a list may go. */
KORVA_LIST_API int korva_search_places(char *places, size_t size,
                                       size_t *length);

/* korva_open of the directory korva_find_directory chooses; its status
 * codes, and KORVA_NOCATALOGUE (with *list set to NULL) when no place
 * holds a usable catalogue. */
KORVA_LIST_API int korva_open_default(korva_list **list);

/* Since 1.2: a lookup's routes as records. Each route line of the answer
 * (the composer's lines, before the " - " rule of a one-line answer, so
 * brief and full answers give the same records) is read by fixed rules
 * into a korva_route; a line that fits no rule is KORVA_ROUTE_TEXT, never
 * guessed into a manager. docs/route-list.md gives the rules and the
 * spellings read. */

/* Kinds of route. */
#define KORVA_ROUTE_VIA 0     /* a manager's callsign first on the line */
#define KORVA_ROUTE_HOME 1    /* "Home Call": straight to the station */
#define KORVA_ROUTE_NOT_VIA 2 /* the list says `manager` (or `text`) is NOT the route */
#define KORVA_ROUTE_ADDRESS 3 /* a postal address, a callbook address */
#define KORVA_ROUTE_PIRATE 4  /* the list's pirate line */
#define KORVA_ROUTE_TEXT 5    /* anything else, whole in `text` */

/* Methods the line's words name, as bits of `methods`. For a
 * KORVA_ROUTE_NOT_VIA route, the methods it rules out. */
#define KORVA_METHOD_DIRECT 1
#define KORVA_METHOD_BUREAU 2
#define KORVA_METHOD_OQRS 4
#define KORVA_METHOD_LOTW 8
#define KORVA_METHOD_EQSL 16

/* Flags of korva_routes. */
#define KORVA_BASE_CALL 1 /* a callsign with '/' without an entry: answer for its base call */

/* One route. The texts are NUL-terminated and lie in the room given to
 * korva_routes; "" where the route has none. */
typedef struct korva_route {
  int32_t kind;        /* KORVA_ROUTE_* */
  uint32_t methods;    /* KORVA_METHOD_* bits */
  int32_t since;       /* "W1XYZ: 95 or later CBA": the callbook year (1995); else 0 */
  int32_t valid;       /* 1 when the route holds on the date asked, or no date was asked; else 0 */
  int32_t number;      /* its place among the answer's lines, from 1 */
  int32_t reserved;    /* 0 */
  const char *manager; /* the manager's callsign as written (VIA, NOT_VIA); else "" */
  const char *from;    /* first QSO date the route holds for, "YYYY-MM-DD", or "" */
  const char *until;   /* last QSO date, "YYYY-MM-DD", or "" */
  const char *text;    /* what the line says besides the fields above */
} korva_route;

/* What korva_routes found, and where it put it. */
typedef struct korva_routes_answer {
  size_t count;          /* the routes of the answer */
  size_t size;           /* bytes of room that hold the answer wherever the room lies */
  int32_t result;        /* 0 not found; count (>= 1) found; KORVA_RESULT_NOCALLSIGN */
  int32_t inferred;      /* 1 when the routes are those of the base call `callsign` */
  const char *callsign;  /* in the room: the callsign answered for, trimmed, upper-cased */
  korva_route *routes;   /* in the room: `count` records; NULL when count is 0 */
} korva_routes_answer;

/* Looks `callsign` up (NULL reads as an empty text) and writes its routes
 * into `room`, `size` bytes long: the records (aligned within the room,
 * whatever its address), then their texts; *answer tells where. Nothing
 * is written outside the room.
 *
 * `date`: NULL, "" or a QSO date "YYYY-MM-DD". With a date, the routes
 * that hold on it (those without a period, and those whose period holds
 * the date, both ends inclusive) come first and have valid 1, the others
 * follow with valid 0, each group in the answer's order; `number` keeps
 * that order.
 *
 * `flags`: 0 or KORVA_BASE_CALL. With KORVA_BASE_CALL, a callsign with
 * '/' that has no entry is answered for the first of its parts that is a
 * full callsign and has an entry (the longest part first; of two as long
 * the later one, as for VP2E/W1AW: W1AW, then VP2E): inferred is 1 and
 * callsign names that part. OZ/DD5PX gives DD5PX, K1ABC/P gives K1ABC.
 * A callsign with an entry of its own is always answered for itself.
 *
 * Returns KORVA_OK with *answer filled. KORVA_TOOSMALL when the room is
 * too small: answer->count, size, result and inferred are set, callsign
 * and routes are NULL, and nothing is written into the room; a room of
 * answer->size bytes then holds it (size 0 with a NULL room asks only for
 * the size). KORVA_MISUSE for a NULL list or answer, a NULL room with size
 * above 0, a date that is not a real day written YYYY-MM-DD, or an unknown
 * flag; KORVA_NOMEM. On these *answer is not changed.
 *
 * A not-found callsign gives result 0 and no routes, an empty one
 * KORVA_RESULT_NOCALLSIGN. The text answers of korva_lookup, and the five
 * exports, are not changed by dated routes or by this function. A NUL
 * byte in a damaged file's route ends that route's text early. */
KORVA_LIST_API int korva_routes(korva_list *list, const char *callsign, const char *date,
                                unsigned flags, void *room, size_t size,
                                korva_routes_answer *answer);
/* Since 1.2: which list a korva_list holds, for a host that tells its user
 * how old the list is. The caller sets `size` to sizeof(korva_list_info)
 * before the call; later versions may add members at the end, and fill
 * only as many as the caller's size holds. */
typedef struct korva_list_info {
  uint32_t size;          /* set by the caller: sizeof(korva_list_info) */
  int32_t issue;          /* the catalogue's issue number */
  int64_t made_time;      /* when the pair was made, seconds since
                             1970-01-01 00:00:00 UTC; -1 when the pair does
                             not say (packed from a list without made:, or
                             written by another program) */
  uint32_t label_length;  /* the label's whole length in bytes */
  char made[24];          /* made_time as "YYYY-MM-DDTHH:MM:SSZ" and a NUL;
                             "" when the pair does not say */
  char label[256];        /* the catalogue's label, as the answers' title
                             line shows it, and a NUL; a label of more than
                             255 bytes is cut at 255 (label_length says by
                             how much) */
} korva_list_info;

/* Fills *info with the issue, label and time made of the pair of files
 * `list` answers from (the pair korva_open or the last successful
 * korva_reopen read; no file is read). Returns KORVA_OK, or KORVA_MISUSE
 * for a NULL list or info, or an info->size below
 * sizeof(korva_list_info) of version 1.2, or KORVA_NOMEM; then nothing is
 * written. */
KORVA_LIST_API int korva_info(korva_list *list, korva_list_info *info);

#ifdef __cplusplus
}
#endif

#endif /* KORVA_LIST_H_ */
