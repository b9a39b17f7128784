// A stand-in encoder that prints as fast as it can and ends with code 0. What it prints comes
// from ZARVO_BENCH_PRINT (its arguments are the encoder's and are ignored):
//   lines:N  N lines "progress: P%" with P cycling 0..100 so that the last one is 100
//   bytes:N  N bytes of text without one line break (and without "%")
// Anything else prints nothing.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

char buffer[1 << 16];

bool WriteAll(const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(1, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool PrintLines(unsigned long long count)
{
    size_t used = 0;
    for (unsigned long long i = 0; i < count; ++i) {
        if (used + 32 > sizeof buffer) {
            if (!WriteAll(buffer, used))
                return false;
            used = 0;
        }
        const unsigned percent = 100 - unsigned((count - 1 - i) % 101);
        std::memcpy(buffer + used, "progress: ", 10);
        used += 10;
        if (percent >= 100)
            buffer[used++] = '1';
        if (percent >= 10)
            buffer[used++] = char('0' + percent / 10 % 10);
        buffer[used++] = char('0' + percent % 10);
        buffer[used++] = '%';
        buffer[used++] = '\n';
    }
    return WriteAll(buffer, used);
}

bool PrintBytes(unsigned long long count)
{
    static const char pattern[] = "abcdefghijklmnopqrstuvwxyz0123456789 ";
    for (size_t i = 0; i < sizeof buffer; ++i)
        buffer[i] = pattern[i % (sizeof pattern - 1)];
    while (count > 0) {
        const size_t n = count < sizeof buffer ? size_t(count) : sizeof buffer;
        if (!WriteAll(buffer, n))
            return false;
        count -= n;
    }
    return true;
}

} // namespace

int main()
{
    const char* what = std::getenv("ZARVO_BENCH_PRINT");
    if (!what)
        return 0;
    if (std::strncmp(what, "lines:", 6) == 0)
        return PrintLines(std::strtoull(what + 6, nullptr, 10)) ? 0 : 1;
    if (std::strncmp(what, "bytes:", 6) == 0)
        return PrintBytes(std::strtoull(what + 6, nullptr, 10)) ? 0 : 1;
    return 0;
}
