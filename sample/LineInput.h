// Line input of the menus: one number per line from standard input.
#pragma once

// Reads one line (at most 19 characters are kept, the rest of the line is dropped), then
// discards what else was typed and not read yet, and returns the decimal number at the line's
// start; 0 when there is none or input has ended.
int _getInt();

// 1 once standard input has ended: no line can be read any more.
int inputEnded();
