// Fontconfig keeps the patterns it has matched for the whole process; leak checking would report
// that cache at exit. Weak, so that the drawing layer's own copy of this rule wins where linked.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
