// Preloaded into test processes by tools/thread-tests.sh: notes every thread a process starts,
// and whose code it runs, in $THREAD_START_LOG_DIR/<pid> (the process's command line first). A
// std::thread's start routine is the C++ library's own, so its state object's vtable, which
// lives in the code that made the thread, names that code instead.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*CreateFunction)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

static const char* objectOf(const void* address) {
    Dl_info info;
    if (address != NULL && dladdr(address, &info) && info.dli_fname != NULL) return info.dli_fname;
    return "?";
}

static void note(const char* object) {
    const char* dir = getenv("THREAD_START_LOG_DIR");
    if (dir == NULL) return;
    char path[4096];
    snprintf(path, sizeof path, "%s/%d", dir, (int)getpid());
    FILE* file = fopen(path, "a");
    if (file == NULL) return;
    fseek(file, 0, SEEK_END);
    if (ftell(file) == 0) {
        char command[8192];
        const int fd = open("/proc/self/cmdline", O_RDONLY);
        ssize_t length = fd >= 0 ? read(fd, command, sizeof command - 1) : 0;
        if (fd >= 0) close(fd);
        if (length < 0) length = 0;
        for (ssize_t i = 0; i < length; ++i) {
            if (command[i] == '\0') command[i] = ' ';
        }
        command[length] = '\0';
        fprintf(file, "command %s\n", command);
    }
    fprintf(file, "thread %s\n", object);
    fclose(file);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
    static CreateFunction real;
    if (real == NULL) real = (CreateFunction)dlsym(RTLD_NEXT, "pthread_create");
    const char* object = objectOf((const void*)start);
    if (strstr(object, "libstdc++") != NULL && argument != NULL) object = objectOf(*(void* const*)argument);
    note(object);
    return real(thread, attributes, start, argument);
}
