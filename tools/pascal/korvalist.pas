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

type
  { An open data directory: opaque. }
  PKorvaListHandle = Pointer;
  PKorvaSize = ^NativeUInt;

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

end.
