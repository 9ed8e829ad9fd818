#pragma once

// Hex-digit parsing for the command strings that technicians type.

// True when the low byte of c is '0'-'9', 'A'-'F' or 'a'-'f'.
bool IsHexDigit(int c);

// Value of a hex digit: letters of either case count on past 'f' ('g' gives 16), so callers test
// IsHexDigit first; any byte that is neither a letter nor a digit gives 1.
int HexDigitValue(int c);
