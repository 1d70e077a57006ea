// Process entry: hands over to the engine's program entry.
int program_main(int argc, char** argv);

int main(int argc, char** argv) { return program_main(argc, argv); }
