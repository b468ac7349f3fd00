{ SPDX-License-Identifier: MIT }
{ The Free Pascal unit korvalist over the packed sample list and a list
  with one long answer; compiled in objfpc and in Delphi mode.
    korvalist_test SAMPLE_DIR LONG_DIR
  Exit 0 when every answer is the expected bytes, 1 otherwise. }
program korvalist_test;

{$ifdef FPC} {$H+} {$endif}

uses
  SysUtils, korvalist;

const
  CRLF = #13#10;
  Title = 'Korva QSL Manager List, Issue 1, Sample list of invented routes' + CRLF;
  NotFound = ' was not found.' + CRLF +
    'Please visit https://korva.example.org/qsl-list for possible updates...' + CRLF;

type
  TCase = record
    Callsign: AnsiString;
    Full: Boolean;
    LookupResult: LongInt;
    Answer: AnsiString;
  end;

const
  Cases: array[0..5] of TCase = (
    (Callsign: 'QA5HH'; Full: False; LookupResult: -1; Answer: Title + 'QA5MGR' + CRLF),
    (Callsign: 'qa5hh'; Full: True; LookupResult: 3;
     Answer: Title + 'QA5MGR' + CRLF + 'Direct only' + CRLF + 'Include a stamped envelope' + CRLF),
    (Callsign: ' QA4GG '; Full: False; LookupResult: 2;
     Answer: Title + ' QA4GG is NOT via QA4OLD.' + CRLF + 'QA4NEW' + CRLF),
    (Callsign: 'QZ9ZZ'; Full: False; LookupResult: 0; Answer: Title + 'A route for QZ9ZZ' + NotFound),
    (Callsign: 'q'#$84'1x'; Full: False; LookupResult: 0; Answer: Title + 'A route for Q'#$8E'1X' + NotFound),
    (Callsign: '  '; Full: True; LookupResult: 303; Answer: 'No Callsign Entered!' + CRLF));

var
  Failures: Integer = 0;

procedure Check(Ok: Boolean; const What: AnsiString);
begin
  if not Ok then
  begin
    WriteLn(StdErr, 'FAIL: ', What);
    Inc(Failures);
  end;
end;

procedure CheckAnswer(List: TKorvaList; const C: TCase);
var
  Got: AnsiString;
  GotResult: LongInt;
begin
  Got := List.Lookup(C.Callsign, C.Full, GotResult);
  Check(RawByteString(Got) = RawByteString(C.Answer),
    'answer of "' + C.Callsign + '": ' + Got);
  Check(GotResult = C.LookupResult, 'result of "' + C.Callsign + '": ' + IntToStr(GotResult));
  Check(StringCodePage(RawByteString(Got)) = KorvaAnswerCodePage, 'the answer''s code page');
end;

procedure CheckSample(const Directory: AnsiString);
var
  List: TKorvaList;
  I: Integer;
begin
  List := TKorvaList.Create(Directory);
  try
    for I := Low(Cases) to High(Cases) do
      CheckAnswer(List, Cases[I]);
    Check(List.Lookup('QA5HH') = Cases[0].Answer, 'the brief default');
    List.Reopen;
    CheckAnswer(List, Cases[1]);
  finally
    List.Free;
  end;
end;

{ The sample's routes as records (hand-worked from data/sample/routes.txt). }
procedure CheckRoutes(const Directory: AnsiString);
var
  List: TKorvaList;
  Found: TKorvaRoutes;
  AnsweredFor: AnsiString;
  Inferred, Raised: Boolean;
begin
  List := TKorvaList.Create(Directory);
  try
    { One line, 'QA5MGR - Direct only - Include a stamped envelope'. }
    Found := List.Routes('qa5hh', '', False, AnsweredFor, Inferred);
    Check((Length(Found) = 1) and (Found[0].Kind = KORVA_ROUTE_VIA) and
      (Found[0].Manager = 'QA5MGR') and (Found[0].Methods = KORVA_METHOD_DIRECT) and
      (Found[0].Text = 'Direct only - Include a stamped envelope') and Found[0].Valid and
      (AnsweredFor = 'QA5HH') and not Inferred, 'the routes of QA5HH');
    Found := List.Routes('QA4GG', '2010-01-01', False, AnsweredFor, Inferred);
    Check((Length(Found) = 2) and (Found[0].Kind = KORVA_ROUTE_NOT_VIA) and
      (Found[0].Manager = 'QA4OLD') and (Found[1].Manager = 'QA4NEW'), 'the routes of QA4GG');
    Found := List.Routes('OZ/QA5HH', '', True, AnsweredFor, Inferred);
    Check((Length(Found) = 1) and Inferred and (AnsweredFor = 'QA5HH'), 'the base call of OZ/QA5HH');
    Raised := False;
    try
      List.Routes('QA5HH', '2010-02-30', False, AnsweredFor, Inferred);
    except
      on E: EKorvaError do
        Raised := E.Status = KORVA_MISUSE;
    end;
    Check(Raised, 'a date of no real day raises KORVA_MISUSE');
  finally
    List.Free;
  end;
end;

{ 100 routes of 60 characters: past the first buffer of 4096 bytes. }
procedure CheckLong(const Directory: AnsiString);
var
  List: TKorvaList;
  Expected: AnsiString;
  GotResult, I: LongInt;
begin
  Expected := Title;
  for I := 0 to 99 do
    Expected := Expected + 'Route ' + Format('%.3d', [I]) +
      ': via the Quillon Isle bureau, box 12345, QSL cards' + CRLF;
  List := TKorvaList.Create(Directory);
  try
    Check(RawByteString(List.Lookup('QL1LL', False, GotResult)) = RawByteString(Expected),
      'the long answer');
    Check(GotResult = 100, 'the long answer''s result ' + IntToStr(GotResult));
    Check(List.Lookup('QA1AA', False, GotResult) = Title + 'QA9MGR' + CRLF,
      'a short answer after the long one');
  finally
    List.Free;
  end;
end;

procedure CheckOpenFailure(const Directory: AnsiString);
var
  Raised: Boolean;
begin
  Raised := False;
  try
    TKorvaList.Create(Directory).Free;
  except
    on E: EKorvaError do
    begin
      Raised := True;
      Check(E.Status = KORVA_NOCATALOGUE, 'the status of a directory without a list');
      Check(Pos(string(KorvaErrorText(KORVA_NOCATALOGUE)), E.Message) > 0,
        'the message holds the library''s sentence: ' + E.Message);
      Check(Pos(string(Directory), E.Message) > 0, 'the message names the directory');
    end;
  end;
  Check(Raised, 'a directory without a list raises EKorvaError');
end;

begin
  if ParamCount <> 2 then
  begin
    WriteLn(StdErr, 'usage: korvalist_test SAMPLE_DIR LONG_DIR');
    Halt(2);
  end;
  Check(korva_list_version >= 1000000, 'korva_list_version');
  CheckSample(ParamStr(1));
  if korva_list_version >= 1002000 then
    CheckRoutes(ParamStr(1));
  CheckLong(ParamStr(2));
  CheckOpenFailure(ParamStr(2) + '/none');
  if Failures > 0 then
    Halt(1);
  WriteLn('korvalist_test: all answers as expected');
end.
