// Terminal tests on the process's output streams.
#include "platform/Terminal.h"

#include <cstdlib>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

// Both functions ask the stream's descriptor, so a null or redirected stream gives false or the
// fallback width.
bool TerminalIs(std::FILE* stream) {
    if (stream == nullptr || ::isatty(::fileno(stream)) != 1)
        return false;
    const char* term = std::getenv("TERM");
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

int TerminalColumns(std::FILE* stream, int fallback) {
    struct winsize size {};
    // A terminal may report 0 columns when its size was never set; that gives `fallback` too.
    if (stream != nullptr && ::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return fallback;
}
