// Preloaded into the demo by the end-to-end test: while the file that SPHERES_HOLD_EVENTS_FILE
// names exists, glfwPollEvents handles no events. A resize made meanwhile is on the screen
// before the demo has its event, as on a busy machine, but for as long as the test wants.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

void glfwPollEvents(void);

void glfwPollEvents(void) {
    static void (*real)(void);
    const char* hold = getenv("SPHERES_HOLD_EVENTS_FILE");
    if (hold != NULL && access(hold, F_OK) == 0) {
        // Frames go on meanwhile, a little slower than the machine could draw them.
        const struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, NULL);
        return;
    }
    if (real == NULL) {
        void* symbol = dlsym(RTLD_NEXT, "glfwPollEvents");
        if (symbol == NULL) {
            fputs("HoldEvents: no glfwPollEvents after this library\n", stderr);
            abort();
        }
        memcpy(&real, &symbol, sizeof real);
    }
    real();
}
