/* A minimal host: loads the library by path, calls Show and a few other
   exports, unloads it and returns 0. Anything else (an abort in the
   library's start-up code) shows in the exit status. */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  const char* names[] = {"Show", "UseSoundFont", "Hide", "Close"};
  for (unsigned i = 0; i < sizeof names / sizeof names[0]; ++i) {
    void (*fn)(void);
    *(void**)(&fn) = dlsym(lib, names[i]); /* POSIX's way from data to function pointer */
    if (!fn) return 4;
    fn();
  }
  return dlclose(lib) == 0 ? 0 : 5;
}
