// The lean read of a Manifest.mbdb that the benchmarks measure the reader's scan against.
#ifndef BENCH_LEAN_MANIFEST_H
#define BENCH_LEAN_MANIFEST_H

#include <fcntl.h>
#include <gcrypt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <string>

namespace bench {

inline volatile unsigned digestSink = 0;

// The limit of the older layout: read the whole file, walk every record by its lengths and
// hash domain + "-" + path of each.
inline size_t LeanMbdbWalk(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    fstat(fd, &st);
    std::unique_ptr<unsigned char[]> owned(new unsigned char[static_cast<size_t>(st.st_size)]);
    size_t size = 0;
    ssize_t got = 0;
    while (size < static_cast<size_t>(st.st_size) &&
           (got = read(fd, owned.get() + size, static_cast<size_t>(st.st_size) - size)) > 0) {
        size += static_cast<size_t>(got);
    }
    close(fd);
    struct {
        unsigned char* p;
        size_t n;
        unsigned char& operator[](size_t i) { return p[i]; }
        size_t size() const { return n; }
        unsigned char* data() { return p; }
    } bytes{owned.get(), size};
    size_t at = 6;
    size_t entries = 0;
    unsigned char digest[20];
    auto string = [&](size_t* start, size_t* length) {
        const size_t n = static_cast<size_t>(bytes[at] << 8 | bytes[at + 1]);
        at += 2;
        *start = at;
        *length = n == 0xFFFF ? 0 : n;
        at += *length;
    };
    while (at + 2 <= bytes.size()) {
        size_t domain = 0, domainLength = 0, path0 = 0, pathLength = 0, skip = 0, skipLength = 0;
        string(&domain, &domainLength);
        string(&path0, &pathLength);
        for (int i = 0; i < 3; ++i) {
            string(&skip, &skipLength);
        }
        const unsigned properties = bytes[at + 39];
        at += 40;
        for (unsigned i = 0; i < 2 * properties; ++i) {
            string(&skip, &skipLength);
        }
        gcry_buffer_t parts[3] = {};
        static char dash[] = "-";
        parts[0].size = parts[0].len = domainLength;
        parts[0].data = bytes.data() + domain;
        parts[1].size = parts[1].len = 1;
        parts[1].data = dash;
        parts[2].size = parts[2].len = pathLength;
        parts[2].data = bytes.data() + path0;
        gcry_md_hash_buffers(GCRY_MD_SHA1, 0, digest, parts, 3);
        digestSink = digestSink + digest[0];
        ++entries;
    }
    return entries;
}

}  // namespace bench

#endif
