#!/usr/bin/env python3
"""Generates Pascal programs written in the styles of other compilers
(standard Pascal, Turbo-style units, object Pascal, UCSD-style segments),
whole, truncated and with lines dropped, for checking that pgmc meets any
of them with reports and never with a crash or a hang.

    fuzz/foreign.py OUTDIR [COUNT] [SEED]
"""
import os
import random
import sys

STANDARD = r"""program Sets(input, output);
label 10, 20;
const
  Max = 100;
  Greeting = 'Hello, world';
type
  Digit = 0..9;
  Letters = set of 'a'..'z';
  Color = (red, green, blue);
  NodePtr = ^Node;
  Node = record
    key: integer;
    next: NodePtr
  end;
  Grid = packed array [1..10, 1..10] of boolean;
var
  head, p: NodePtr;
  s: Letters;
  c: char;
  i, j: integer;
  g: Grid;
  f: file of integer;
  t: text;
  col: Color;
  x: real;

procedure Push(k: integer);
var q: NodePtr;
begin
  new(q);
  q^.key := k;
  q^.next := head;
  head := q
end;

function Length(l: NodePtr): integer;
var n: integer;
begin
  n := 0;
  while l <> nil do begin n := n + 1; l := l^.next end;
  Length := n
end;

begin
  head := nil;
  for i := 1 to Max do Push(i * i);
  s := ['a', 'e', 'i', 'o', 'u'];
  read(c);
  if c in s then writeln('vowel') else writeln('consonant');
  with head^ do key := key + 1;
  i := 0;
10: i := i + 1;
  if i < 10 then goto 10;
  case col of
    red: x := 1.5e-3;
    green, blue: x := -2.0
  end;
  for i := 1 to 10 do
    for j := 1 to 10 do g[i, j] := (i + j) mod 2 = 0;
  rewrite(f); write(f, 42); reset(f);
  while not eof(input) do begin readln(c); if eoln then goto 20 end;
20: writeln(Greeting, Length(head):6, x:8:3);
  dispose(head)
end.
"""

FORWARD = r"""program Forward;
var n: integer;
function IsOdd(n: integer): boolean; forward;
function IsEven(n: integer): boolean;
begin
  if n = 0 then IsEven := true else IsEven := IsOdd(n - 1)
end;
function IsOdd;
begin
  if n = 0 then IsOdd := false else IsOdd := IsEven(n - 1)
end;
procedure Show(var a: array [lo..hi: integer] of real);
var k: integer;
begin
  for k := lo to hi do write(a[k]:10:4);
  writeln
end;
begin
  readln(n);
  (* comments in parentheses and stars *)
  if IsEven(n) then writeln(n:1, ' is even')
  else writeln(n:1, ' is odd');
  n := ord('A') + succ(3) - pred(2) + trunc(3.7) + round(2.5);
  page(output)
end.
"""

TURBO_UNIT = r"""unit Screen;

interface

uses Crt, Dos;

type
  TPoint = record
    X, Y: Integer;
  end;
  PPoint = ^TPoint;

const
  MaxX: Integer = 79;
  Esc = #27;
  Mask = $FF00;

procedure GotoPoint(const P: TPoint);
function Clip(V, Lo, Hi: Integer): Integer;

implementation

var
  Regs: Registers;
  Cursor: Word absolute $0040:$0050;

procedure GotoPoint(const P: TPoint);
begin
  GotoXY(P.X + 1, P.Y + 1);
end;

function Clip(V, Lo, Hi: Integer): Integer;
begin
  if V < Lo then Clip := Lo
  else if V > Hi then Clip := Hi
  else Clip := V;
  Inc(V); Dec(Hi, 2);
  V := V shl 2 xor (Hi shr 1) and not Lo;
end;

procedure Beep; assembler;
asm
  mov ah, 2
  mov dl, 7
  int 21h
end;

begin
  Regs.AX := $0003;
  Intr($10, Regs);
end.
"""

TURBO_PROGRAM = r"""program Menu;
{$R+,S-}
{$I-}
uses Crt;
type
  Str80 = string[80];
  ItemArray = array[1..10] of Str80;
var
  Items: ItemArray;
  Choice, Count: Byte;
  Key: Char;
  Name: string;
  F: Text;
  Done: Boolean;

procedure ShowMenu(var A: ItemArray; N: Integer);
var I: Integer;
begin
  ClrScr;
  for I := 1 to N do
    WriteLn(I:2, '. ', A[I]);
end;

begin
  Count := 0;
  Assign(F, 'MENU.TXT');
  Reset(F);
  if IOResult <> 0 then Halt(1);
  while not Eof(F) and (Count < 10) do
  begin
    Inc(Count);
    ReadLn(F, Items[Count]);
  end;
  Close(F);
  repeat
    ShowMenu(Items, Count);
    Key := ReadKey;
    case Key of
      '1'..'9': Choice := Ord(Key) - Ord('0');
      #27: Done := True;
    else
      Sound(440); Delay(100); NoSound;
    end;
    Name := Copy(Items[Choice], 1, Pos(' ', Items[Choice]) - 1);
    Name := Name + '!';
    if Length(Name) > 0 then Continue else Break;
  until Done;
  Exit;
end.
"""

OBJECT = r"""program Shapes;

{$mode objfpc}{$H+}

uses
  SysUtils, Classes;

type
  TShape = class
  private
    FName: string;
  public
    constructor Create(const AName: string);
    function Area: Double; virtual; abstract;
    property Name: string read FName;
  end;

  TCircle = class(TShape)
    R: Double;
    function Area: Double; override;
  end;

constructor TShape.Create(const AName: string);
begin
  inherited Create;
  FName := AName;
end;

function TCircle.Area: Double;
begin
  Result := Pi * R * R;
end;

var
  S: TShape;
  L: TList;
  I: Integer = 0;

begin
  L := TList.Create;
  try
    S := TCircle.Create('circle');
    L.Add(S);
    for I := 0 to L.Count - 1 do
      WriteLn(Format('%s: %.2f', [TShape(L[I]).Name, TShape(L[I]).Area]));
    I += 1;
  except
    on E: Exception do
      WriteLn('Error: ', E.Message);
  end;
  // a line comment
  L.Free;
end.
"""

GENERIC = r"""program Generic;
{$mode delphi}
type
  TPair<T> = record
    A, B: T;
  end;
  TIntPair = TPair<Integer>;
  TCompare = function(X, Y: Integer): Integer;
  TDays = (Mon, Tue, Wed);
  TDaySet = set of TDays;
operator + (const X, Y: TIntPair): TIntPair;
begin
  Result.A := X.A + Y.A;
  Result.B := X.B + Y.B;
end;
var
  P, Q: TIntPair;
  D: TDaySet;
  Fn: TCompare;
  Buf: array of Byte;
begin
  P.A := 1; Q := P + P;
  D := [Mon..Wed] - [Tue];
  SetLength(Buf, 16);
  Include(D, Tue);
  if Assigned(Fn) then Fn(1, 2);
  WriteLn(P.A, ' ', High(Buf), ' ', SizeOf(P));
end.
"""

UCSD = r"""PROGRAM LIBRARY;
USES TURTLEGRAPHICS;
SEGMENT PROCEDURE INIT;
BEGIN
  INITTURTLE;
  PENCOLOR(WHITE);
END;
PROCEDURE SPIRAL(SIDE, ANGLE: INTEGER);
BEGIN
  IF SIDE < 100 THEN BEGIN
    MOVE(SIDE); TURN(ANGLE); SPIRAL(SIDE + 2, ANGLE)
  END
END;
VAR S: STRING[255];
    L: LONG INTEGER[20];
BEGIN
  INIT;
  S := CONCAT('A', 'B');
  L := 123456789012;
  SPIRAL(1, 91);
  UNITREAD(1, S, 10);
  EXIT(SPIRAL)
END.
"""

NUMERIC = r"""program Numeric;
const
  Eps = 1.0e-12;
  N = 8;
type
  Vector = array [1..N] of real;
  Matrix = array [1..N] of Vector;
var
  A: Matrix;
  b, x: Vector;
  i, j, k: integer;
  s, t: real;

procedure Solve(var a: Matrix; var b, x: Vector; n: integer);
var i, j, k, p: integer; m, tmp: real;
begin
  for k := 1 to n - 1 do begin
    p := k;
    for i := k + 1 to n do
      if abs(a[i][k]) > abs(a[p][k]) then p := i;
    if p <> k then
      for j := 1 to n do begin tmp := a[k][j]; a[k][j] := a[p][j]; a[p][j] := tmp end;
    for i := k + 1 to n do begin
      m := a[i, k] / a[k, k];
      for j := k to n do a[i, j] := a[i, j] - m * a[k, j];
      b[i] := b[i] - m * b[k]
    end
  end;
  for i := n downto 1 do begin
    s := b[i];
    for j := i + 1 to n do s := s - a[i, j] * x[j];
    x[i] := s / a[i, i]
  end
end;

begin
  for i := 1 to N do begin
    for j := 1 to N do A[i, j] := 1.0 / (i + j - 1);
    b[i] := 1.0
  end;
  Solve(A, b, x, N);
  t := 0;
  for i := 1 to N do t := t + sqr(x[i]);
  writeln('norm = ', sqrt(t):12:6, ' ', exp(ln(2.0)), arctan(1.0) * 4)
end.
"""

MODULA_LIKE = r"""MODULE Queue;
FROM InOut IMPORT WriteString, WriteLn;
CONST Size = 16;
TYPE Buffer = ARRAY [0..Size-1] OF CHAR;
VAR buf: Buffer; head, tail: CARDINAL;
PROCEDURE Put(ch: CHAR);
BEGIN
  buf[tail] := ch; tail := (tail + 1) MOD Size
END Put;
BEGIN
  head := 0; tail := 0;
  Put("x");
  WHILE head # tail DO INC(head) END;
  WriteString("done"); WriteLn
END Queue.
"""

STRINGS = r"""program Strings;
type
  Name = string[30];
  PersonRec = record
    First, Last: Name;
    Age: 0..150;
    case Married: boolean of
      true: (Spouse: Name);
      false: ()
  end;
var
  People: array [1..50] of PersonRec;
  Count, I: integer;
  Line: string;
  Ch: char;
begin
  Count := 0;
  while not eof do begin
    readln(Line);
    Count := Count + 1;
    with People[Count] do begin
      First := copy(Line, 1, pos(',', Line) - 1);
      Last := copy(Line, pos(',', Line) + 1, 255);
      Age := 0; Married := false
    end
  end;
  for I := 1 to Count do
    writeln(People[I].Last, ', ', People[I].First);
  Ch := upcase('q');
  Line := 'It''s ' + 'done' + #13#10;
  str(Count, Line);
  val('12', I, Count)
end.
"""

STYLES = [STANDARD, FORWARD, TURBO_UNIT, TURBO_PROGRAM, OBJECT, GENERIC, UCSD, NUMERIC,
          MODULA_LIKE, STRINGS]


def variant(rnd, text):
    lines = text.splitlines(keepends=True)
    kind = rnd.randrange(6)
    if kind == 0:
        return text, 'whole'
    if kind == 1:   # cut anywhere, also inside a comment, string or word
        return text[:rnd.randrange(1, len(text))], 'truncated'
    if kind == 2:   # lines dropped
        keep = [l for l in lines if rnd.random() > 0.2]
        return ''.join(keep), 'lines-dropped'
    if kind == 3:   # two programs run together
        other = rnd.choice(STYLES)
        return text + other, 'concatenated'
    if kind == 4:   # upper case, the way some of these were typed
        return text.upper(), 'upper'
    # lines shuffled within a window
    out = lines[:]
    for _ in range(max(1, len(out) // 8)):
        i = rnd.randrange(len(out))
        j = min(len(out) - 1, i + rnd.randrange(1, 4))
        out[i], out[j] = out[j], out[i]
    return ''.join(out), 'shuffled'


def main():
    outdir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    rnd = random.Random(seed)
    os.makedirs(outdir, exist_ok=True)
    for n in range(count):
        style = n % len(STYLES)
        text, kind = variant(rnd, STYLES[style])
        with open(os.path.join(outdir, 'f%03d_s%d_%s.src' % (n, style, kind)), 'w') as f:
            f.write(text)


if __name__ == '__main__':
    main()
