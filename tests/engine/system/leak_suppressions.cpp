// fontconfig loses a few blocks while it parses its configuration, once per
// process; the leak checker is told to let those pass.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
