#include "sample/LineInput.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sample/OS.h"

namespace {
int _inputEnded = 0;
}

int _getInt() {
    char line[20];
    fflush(stdout);
    if (_inputEnded || !fgets(line, sizeof line, stdin)) {
        _inputEnded = 1;
        return 0;
    }
    // A line longer than what is kept must not spill into the next prompt.
    if (!strchr(line, '\n')) {
        int c;
        while ((c = getchar()) != '\n' && c != EOF) {
        }
        if (c == EOF) _inputEnded = 1;
    }
    // Keys pressed while the program was busy (an autodetect) are not the next choices.
    osInputDiscard();
    long value = strtol(line, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int inputEnded() {
    return _inputEnded;
}
