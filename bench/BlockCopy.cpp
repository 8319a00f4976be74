// bench/BlockCopy.cpp: halvrin-block-copy [--lines|--sync] IN OUT: the limit a converter is
// measured against. Reads IN in 1 MiB blocks and writes each out as it is; with --lines it also
// finds every line end in each block (a memchr pass that touches every byte), as any line-by-line
// program must at least do; with --sync it writes OUT through to the disk before closing it, as a
// program that replaces a file safely must.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string option = argc > 1 ? argv[1] : "";
    bool findLines = option == "--lines";
    bool sync = option == "--sync";
    if (argc != 3 + (findLines || sync ? 1 : 0)) {
        std::fprintf(stderr, "usage: halvrin-block-copy [--lines|--sync] IN OUT\n");
        return 64;
    }
    int in = open(argv[argc - 2], O_RDONLY);
    int out = open(argv[argc - 1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0) {
        std::perror("halvrin-block-copy");
        return 1;
    }
    std::vector<char> block(1 << 20);
    long lines = 0;
    for (ssize_t got; (got = read(in, block.data(), block.size())) > 0;) {
        for (const char *at = block.data(), *end = at + got;
             findLines && (at = static_cast<const char*>(
                               std::memchr(at, '\n', static_cast<std::size_t>(end - at))));
             ++at) {
            ++lines;
        }
        if (write(out, block.data(), static_cast<std::size_t>(got)) != got) {
            std::perror("halvrin-block-copy");
            return 2;
        }
    }
    // A device (/dev/null) cannot be synced, and need not be.
    if (sync && fdatasync(out) != 0 && errno != EINVAL) {
        std::perror("halvrin-block-copy");
        return 2;
    }
    return close(out) == 0 && lines >= 0 ? 0 : 2;
}
