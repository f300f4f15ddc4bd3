/* An audit module for the dynamic linker (LD_AUDIT): the libraries named in
 * LOQUARN_HIDDEN_LIBRARIES, separated by colons, are not found, as on a system without them. */
#define _GNU_SOURCE
#include <link.h>
#include <stdlib.h>
#include <string.h>

unsigned int la_version(unsigned int version) {
    (void)version;
    return LAV_CURRENT;
}

char* la_objsearch(const char* name, uintptr_t* cookie, unsigned int flag) {
    (void)cookie;
    (void)flag;
    const char* slash = strrchr(name, '/');
    const char* file = slash ? slash + 1 : name;
    const size_t length = strlen(file);
    for (const char* entry = getenv("LOQUARN_HIDDEN_LIBRARIES"); entry && *entry;) {
        const char* colon = strchr(entry, ':');
        const size_t entryLength = colon ? (size_t)(colon - entry) : strlen(entry);
        if (entryLength == length && strncmp(entry, file, length) == 0) return NULL;
        entry = colon ? colon + 1 : NULL;
    }
    return (char*)name;
}
