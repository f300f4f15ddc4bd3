/* Loads the shared libraries named on the command line, in that order, into a fresh
   process that has only the C library, and prints for each the microseconds its dlopen
   took (mapping, relocation, its constructors) and the kilobytes it added to the resident
   size. Named with their dependencies first, each line is that library's own cost. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

static long residentKilobytes(void) {
    long size = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm == NULL) return 0;
    if (fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
    fclose(statm);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

int main(int argc, char** argv) {
    /* The loader's own first-time set-up is no library's cost. */
    dlopen("libc.so.6", RTLD_NOW);
    for (int i = 1; i < argc; ++i) {
        const long before = residentKilobytes();
        const double start = now();
        void* library = dlopen(argv[i], RTLD_NOW | RTLD_LOCAL);
        const double end = now();
        if (library == NULL) {
            fprintf(stderr, "%s\n", dlerror());
            return 1;
        }
        printf("%s %.1f %ld\n", argv[i], end - start, residentKilobytes() - before);
    }
    return 0;
}
