#include <cstdio>

// Building reference databases is not part of this build yet; the program
// says so rather than pretending to build them.
int main() {
    std::fprintf(stderr, "zeltor-rendo-refdb: building reference databases is not available in this build yet\n");
    return 2;
}
