// Under the leak checker: fontconfig keeps its one-time configuration.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
