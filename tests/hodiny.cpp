// A clock for tests: time() answers the seconds in HODINY_CAS, or the real
// clock when it is not set.
#include <cstdlib>
#include <ctime>

extern "C" std::time_t time(std::time_t* t)
{
    std::time_t s = 0;
    if (const char* cas = std::getenv("HODINY_CAS")) {
        s = static_cast<std::time_t>(std::strtoll(cas, nullptr, 10));
    } else {
        std::timespec ts{};
        std::timespec_get(&ts, TIME_UTC);
        s = ts.tv_sec;
    }
    if (t != nullptr) {
        *t = s;
    }
    return s;
}
