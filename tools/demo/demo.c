/*
 * tarsolin_demo - the smallest host: loads a Tarsolin library with dlopen,
 * builds a two-input, two-output table model through the keyword road,
 * evaluates a short sweep with every interpolation type the library has,
 * prints values and derivatives, and releases the model.
 *
 *   tarsolin_demo path/to/libtarsolin.so
 */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "tarsolin.h"

typedef int32_t (*CreateModelFn)(const char *, double *, ModelHandle *,
                                 int32_t *, int32_t *);
typedef int32_t (*EvaluateFn)(ModelHandle *);
typedef int32_t (*FreeModelFn)(ModelHandle *);

/* x on 0, 1, 2; under every x, y on 0, 1, 2; outputs f = x*x + y and
 * g = x*y, point-major at each leaf. */
static double kTable[] = {
    3, 0, 1, 2, 0,
    3, 0, 1, 2, 2, /* x = 0 */ 0, 0, 1, 0, 2, 0,
    3, 0, 1, 2, 2, /* x = 1 */ 1, 0, 2, 1, 3, 2,
    3, 0, 1, 2, 2, /* x = 2 */ 4, 0, 5, 2, 6, 4,
};

static void *Resolve(void *library, const char *name)
{
    void *symbol = dlsym(library, name);
    if (!symbol)
        fprintf(stderr, "tarsolin_demo: the library has no %s\n", name);
    return symbol;
}

static const char *KindName(int32_t code)
{
    static const char *const names[] = {"linear", "periodic", "halfperiod",
                                        "constant", "even", "odd"};
    return code >= TARSOLIN_LINEAR && code <= TARSOLIN_ODD
               ? names[code - TARSOLIN_LINEAR]
               : "?";
}

/* Returns 0 when the sweep ran, 1 when the library did not load the table. */
static int Sweep(CreateModelFn create, EvaluateFn evaluate, FreeModelFn release,
                 const char *interp)
{
    ModelHandle handle;
    int32_t inputs = 0, outputs = 0;
    memset(&handle, 0, sizeof handle);
    create(NULL, NULL, &handle, NULL, NULL);
    create("table", kTable, &handle, NULL, NULL);
    create("linear", NULL, &handle, NULL, NULL); /* x */
    create("linear", NULL, &handle, NULL, NULL); /* y */
    create(interp, NULL, &handle, NULL, NULL);
    create("link", NULL, &handle, &inputs, &outputs);
    if (inputs != 2 || outputs != 2 || !handle.inputs) {
        printf("%s: the library did not load the table (%d inputs, %d outputs)\n",
               interp, inputs, outputs);
        release(&handle);
        return 1;
    }

    printf("%s (extrapolation %s, %s), y = 1:\n", interp,
           KindName(handle.model->extrap_kind[0]),
           KindName(handle.model->extrap_kind[1]));
    printf("  %5s %10s %10s %10s %10s %10s %10s %6s\n", "x", "f", "df/dx",
           "df/dy", "g", "dg/dx", "dg/dy", "range");
    for (int k = 0; k <= 6; ++k) {
        handle.model->workspace->range_flags[0] = 0;
        handle.inputs[0] = -0.5 + 0.5 * k;
        handle.inputs[1] = 1.0;
        evaluate(&handle);
        printf("  %5g %10g %10g %10g %10g %10g %10g %6d\n", handle.inputs[0],
               handle.outputs[0], handle.derivs[0][0], handle.derivs[0][1],
               handle.outputs[1], handle.derivs[1][0], handle.derivs[1][1],
               handle.model->workspace->range_flags[0]);
    }
    release(&handle);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: tarsolin_demo LIBRARY.so\n");
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "tarsolin_demo: %s\n", dlerror());
        return 1;
    }
    CreateModelFn create = (CreateModelFn)Resolve(library, "Tarsolin_CreateModel");
    EvaluateFn evaluate = (EvaluateFn)Resolve(library, "Tarsolin_Evaluate");
    FreeModelFn release = (FreeModelFn)Resolve(library, "Tarsolin_FreeModel");
    if (!create || !evaluate || !release)
        return 1;
    /* Only the current build has lookup, and it alone exports this. */
    int has_lookup = dlsym(library, "Tarsolin_GetInterPolType") != NULL;

    printf("%s (%s build): f = x*x + y, g = x*y on a 3 x 3 grid\n", argv[1],
           has_lookup ? "current" : "legacy");
    const char *types[] = {"nospline", "lastspline", "deepspline", "lookup"};
    int failures = 0;
    for (int t = 0; t < (has_lookup ? 4 : 3); ++t)
        failures += Sweep(create, evaluate, release, types[t]);
    return failures ? 1 : 0;
}
