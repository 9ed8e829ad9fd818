#pragma once
// The socket layer's error wording (private to ws32util).

// The fixed text for a system error number, "Unknown error" for numbers without one.
const char* ws32utilTextForErrno(int err);
