// Fontconfig keeps the patterns it has matched for the whole process; leak checking would report
// that cache at exit in every test that draws or measures text. Compiled into each test program
// (a hook in a library archive would never be linked in).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
