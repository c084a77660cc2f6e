#include <cstdio>

// The headless export is not part of this build yet; the program says so
// rather than pretending to export.
int main() {
    std::fprintf(stderr, "zeltor-rendo-export: the headless export is not available in this build yet\n");
    return 2;
}
