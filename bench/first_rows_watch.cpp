// Watches a rectangle of an X display until its pixels differ from how they looked when the
// watch began, and prints that moment (nanoseconds of the real-time clock, as `date +%s%N`
// prints them). bench/window_load.sh uses it to see when the grid's first rows are painted.
//
//   first_rows_watch X Y WIDTH HEIGHT [TIMEOUT_MS]
//
// Prints "bereit" once the first look is taken, then the moment; exit status 1 on a time-out.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

std::vector<char> look(Display* display, Window root, int x, int y, unsigned width, unsigned height)
{
    XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    std::vector<char> pixels(
        image->data, image->data + static_cast<std::size_t>(image->bytes_per_line) * height);
    XDestroyImage(image);
    return pixels;
}

long long now()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "Aufruf: %s X Y BREITE HÖHE [ZEITGRENZE_MS]\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const auto width = static_cast<unsigned>(std::atoi(argv[3]));
    const auto height = static_cast<unsigned>(std::atoi(argv[4]));
    const long long timeout = argc > 5 ? std::atoll(argv[5]) : 30000;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "Keine Verbindung zum X-Server\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const std::vector<char> first = look(display, root, x, y, width, height);
    std::printf("bereit\n");
    std::fflush(stdout);
    const long long start = now();
    while (now() - start < timeout * 1000000LL) {
        const long long at = now();
        if (look(display, root, x, y, width, height) != first) {
            std::printf("%lld\n", at);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 1;
}
