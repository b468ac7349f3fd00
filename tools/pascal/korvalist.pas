{ SPDX-License-Identifier: MIT }
{ korvalist.pas -- the handle interface of the Korva library (korva_list.h)
  for Free Pascal, Lazarus and 64-bit Delphi.

    uses korvalist;
    var Routes: TKorvaList; LookupResult: LongInt;
    begin
      Routes := TKorvaList.Create('/usr/share/korva/sample');
      try
        Write(Routes.Lookup('QA5HH', False, LookupResult));
      finally
        Routes.Free;
      end;
    end;

  Linux: links with libkorva (fpc -Fl/path/to/lib when it is not in the
  linker's path). Windows: the handle interface is in KORVA64.DLL only, so
  the program must be a 64-bit one. The unit compiles in Free Pascal's
  objfpc mode (Lazarus' default) and in its Delphi mode.

  Answers are returned as the bytes the library wrote, in an AnsiString
  marked as Latin-1 (code page 28591): lists packed by korva pack hold
  printable ASCII only, and any other byte keeps its number when the
  string is converted (to UTF-8 in a Lazarus program, for instance). }
unit korvalist;

{$ifdef FPC}
  {$ifndef FPC_DELPHI} {$mode objfpc} {$endif}
  {$H+}
{$endif}

{$if defined(MSWINDOWS) and not defined(WIN64)}
  {$message error 'The handle interface is in KORVA64.DLL only: build a 64-bit program, or use the five exports of KORVA32.DLL.'}
{$ifend}

interface

uses
  SysUtils;

const
  KorvaListLibrary = {$ifdef MSWINDOWS} 'KORVA64.DLL' {$else} 'korva' {$endif};

  { Status codes. }
  KORVA_OK = 0;
  KORVA_MISUSE = 1;
  KORVA_NOMEM = 2;
  KORVA_NOCATALOGUE = 3;
  KORVA_NOOVERLAY = 4;
  KORVA_BADOVERLAY = 5;
  KORVA_TOOSMALL = 6;
  KORVA_NOFILES = 7;

  { Modes of korva_lookup. }
  KORVA_BRIEF = 0;
  KORVA_FULL = 1;

  { The result of an empty callsign. }
  KORVA_RESULT_NOCALLSIGN = 303;

  { The code page the answers are marked with. }
  KorvaAnswerCodePage = 28591;

  { Since 1.2: kinds of route, method bits and the flag of korva_routes. }
  KORVA_ROUTE_VIA = 0;
  KORVA_ROUTE_HOME = 1;
  KORVA_ROUTE_NOT_VIA = 2;
  KORVA_ROUTE_ADDRESS = 3;
  KORVA_ROUTE_PIRATE = 4;
  KORVA_ROUTE_TEXT = 5;
  KORVA_METHOD_DIRECT = 1;
  KORVA_METHOD_BUREAU = 2;
  KORVA_METHOD_OQRS = 4;
  KORVA_METHOD_LOTW = 8;
  KORVA_METHOD_EQSL = 16;
  KORVA_BASE_CALL = 1;

type
  { An open data directory: opaque. }
  PKorvaListHandle = Pointer;
  PKorvaSize = ^NativeUInt;

  { korva_route and korva_routes_answer, as korva_list.h lays them out. }
  TKorvaCRoute = record
    Kind: LongInt;
    Methods: LongWord;
    Since: LongInt;
    Valid: LongInt;
    Number: LongInt;
    Reserved: LongInt;
    Manager, FromDate, UntilDate, Text: PAnsiChar;
  end;
  PKorvaCRoute = ^TKorvaCRoute;
  TKorvaCRoutesAnswer = record
    Count: NativeUInt;
    Size: NativeUInt;
    RoutesResult: LongInt;
    Inferred: LongInt;
    Callsign: PAnsiChar;
    Routes: PKorvaCRoute;
  end;

  { One route line read as a record (TKorvaList.Routes). }
  TKorvaRoute = record
    Kind: LongInt;          { KORVA_ROUTE_* }
    Manager: AnsiString;    { the manager's callsign, or '' }
    Methods: LongWord;      { KORVA_METHOD_* bits }
    Since: LongInt;         { callbook year of 'X: 95 or later CBA', or 0 }
    ValidFrom, ValidUntil: AnsiString;  { the QSO period, 'YYYY-MM-DD' or '' }
    Text: AnsiString;       { what the line says besides these }
    Valid: Boolean;         { holds on the date asked (True when none was) }
  end;
  TKorvaRoutes = array of TKorvaRoute;

{ The C functions, as korva_list.h declares them. }
function korva_open(Directory: PAnsiChar; var List: PKorvaListHandle): LongInt;
  cdecl; external KorvaListLibrary;
function korva_reopen(List: PKorvaListHandle): LongInt;
  cdecl; external KorvaListLibrary;
function korva_lookup(List: PKorvaListHandle; Callsign: PAnsiChar; Mode: LongInt;
  Answer: PAnsiChar; Size: NativeUInt; Length: PKorvaSize; LookupResult: PLongInt): LongInt;
  cdecl; external KorvaListLibrary;
procedure korva_close(List: PKorvaListHandle);
  cdecl; external KorvaListLibrary;
function korva_errstr(Status: LongInt): PAnsiChar;
  cdecl; external KorvaListLibrary;
function korva_list_version: LongInt;
  cdecl; external KorvaListLibrary;
function korva_routes(List: PKorvaListHandle; Callsign, Date: PAnsiChar; Flags: LongWord;
  Room: Pointer; Size: NativeUInt; var Answer: TKorvaCRoutesAnswer): LongInt;
  cdecl; external KorvaListLibrary;

type
  { A failure of the library: Status is the status code, the message
    says where, and korva_errstr's sentence. }
  EKorvaError = class(Exception)
  private
    FStatus: LongInt;
  public
    constructor CreateStatus(AStatus: LongInt; const Where: AnsiString);
    property Status: LongInt read FStatus;
  end;

  { A data directory opened once, for any number of lookups. Use it from
    one thread at a time; different lists may be used from different
    threads at once. }
  TKorvaList = class
  private
    FHandle: PKorvaListHandle;
    FDirectory: AnsiString;
    FBuffer: AnsiString;
  public
    { Opens Directory (relative to the current directory now). An empty
      name opens the directory of the program's executable file.
      Raises EKorvaError (KORVA_NOCATALOGUE, KORVA_NOOVERLAY, ...). }
    constructor Create(const Directory: AnsiString);
    destructor Destroy; override;
    { The brief (as KvFindMgr) or full (as KvFindFull) answer, CR LF line
      ends and all, and in LookupResult the result: 0 not found, -1 one
      line reported briefly, n lines, 303 an empty callsign. }
    function Lookup(const Callsign: AnsiString; Full: Boolean;
      out LookupResult: LongInt): AnsiString; overload;
    function Lookup(const Callsign: AnsiString; Full: Boolean = False): AnsiString; overload;
    { Reads the directory anew (a newly published list); on failure the
      list keeps answering from its files and EKorvaError is raised. }
    procedure Reopen;
    { Since 1.2: the routes as records. Date '' or a QSO date 'YYYY-MM-DD'
      (those that hold on it first); BaseCall: a portable call without an
      entry is answered for its base call, named in AnsweredFor, with
      Inferred True. Raises EKorvaError (KORVA_MISUSE for a bad date). }
    function Routes(const Callsign, Date: AnsiString; BaseCall: Boolean;
      out AnsweredFor: AnsiString; out Inferred: Boolean): TKorvaRoutes;
    property Directory: AnsiString read FDirectory;
  end;

{ The sentence of a status code, as an AnsiString. }
function KorvaErrorText(Status: LongInt): AnsiString;

implementation

const
  FirstAnswerBytes = 4096;

function KorvaErrorText(Status: LongInt): AnsiString;
begin
  Result := AnsiString(korva_errstr(Status));
end;

constructor EKorvaError.CreateStatus(AStatus: LongInt; const Where: AnsiString);
begin
  inherited Create(string(Where + ': ' + KorvaErrorText(AStatus)));
  FStatus := AStatus;
end;

constructor TKorvaList.Create(const Directory: AnsiString);
var
  Status: LongInt;
begin
  inherited Create;
  FDirectory := Directory;
  SetLength(FBuffer, FirstAnswerBytes);
  FHandle := nil;
  Status := korva_open(PAnsiChar(FDirectory), FHandle);
  if Status <> KORVA_OK then
    raise EKorvaError.CreateStatus(Status, 'korva_open ' + Directory);
end;

destructor TKorvaList.Destroy;
begin
  korva_close(FHandle);
  FHandle := nil;
  inherited Destroy;
end;

function TKorvaList.Lookup(const Callsign: AnsiString; Full: Boolean;
  out LookupResult: LongInt): AnsiString;
var
  Mode, Status: LongInt;
  Len: NativeUInt;
  Answer: LongInt;
begin
  if Full then Mode := KORVA_FULL else Mode := KORVA_BRIEF;
  Answer := 0;
  Len := 0;
  repeat
    Status := korva_lookup(FHandle, PAnsiChar(Callsign), Mode, PAnsiChar(FBuffer),
      NativeUInt(Length(FBuffer)), @Len, @Answer);
    if (Status = KORVA_TOOSMALL) and (Len + 1 > NativeUInt(Length(FBuffer))) then
      SetLength(FBuffer, Len + 1)
    else
      Break;
  until False;
  if Status <> KORVA_OK then
    raise EKorvaError.CreateStatus(Status, 'korva_lookup ' + Callsign);
  SetLength(Result, Len);
  if Len > 0 then
    Move(FBuffer[1], Result[1], Len);
  SetCodePage(RawByteString(Result), KorvaAnswerCodePage, False);
  LookupResult := Answer;
end;

function TKorvaList.Lookup(const Callsign: AnsiString; Full: Boolean): AnsiString;
var
  Ignored: LongInt;
begin
  Result := Lookup(Callsign, Full, Ignored);
end;

procedure TKorvaList.Reopen;
var
  Status: LongInt;
begin
  Status := korva_reopen(FHandle);
  if Status <> KORVA_OK then
    raise EKorvaError.CreateStatus(Status, 'korva_reopen ' + FDirectory);
end;

function TKorvaList.Routes(const Callsign, Date: AnsiString; BaseCall: Boolean;
  out AnsweredFor: AnsiString; out Inferred: Boolean): TKorvaRoutes;
var
  Room: Pointer;
  Size: NativeUInt;
  Found: TKorvaCRoutesAnswer;
  Status: LongInt;
  Flags: LongWord;
  DateText: PAnsiChar;
  Record_: PKorvaCRoute;
  I: NativeUInt;
begin
  if BaseCall then Flags := KORVA_BASE_CALL else Flags := 0;
  if Date = '' then DateText := nil else DateText := PAnsiChar(Date);
  Size := FirstAnswerBytes;
  Result := nil;
  repeat
    GetMem(Room, Size);
    try
      FillChar(Found, SizeOf(Found), 0);
      Status := korva_routes(FHandle, PAnsiChar(Callsign), DateText, Flags, Room, Size, Found);
      if (Status = KORVA_TOOSMALL) and (Found.Size > Size) then
        Size := Found.Size
      else
      begin
        if Status <> KORVA_OK then
          raise EKorvaError.CreateStatus(Status, 'korva_routes ' + Callsign);
        AnsweredFor := AnsiString(Found.Callsign);
        Inferred := Found.Inferred <> 0;
        SetLength(Result, Found.Count);
        Record_ := Found.Routes;
        I := 0;
        while I < Found.Count do
        begin
          Result[I].Kind := Record_^.Kind;
          Result[I].Manager := AnsiString(Record_^.Manager);
          Result[I].Methods := Record_^.Methods;
          Result[I].Since := Record_^.Since;
          Result[I].ValidFrom := AnsiString(Record_^.FromDate);
          Result[I].ValidUntil := AnsiString(Record_^.UntilDate);
          Result[I].Text := AnsiString(Record_^.Text);
          Result[I].Valid := Record_^.Valid <> 0;
          Inc(Record_);
          Inc(I);
        end;
        Exit;
      end;
    finally
      FreeMem(Room);
    end;
  until False;
end;

end.
