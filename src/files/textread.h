// What the back ends' readTextFile (posix/, qt/) share: the block a file is
// read into, and the reading loop. Internal to the file units.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>

#include "files/fileio.h"
#include "files/textfile.h"

namespace vcl {

// One block of bytes: a file's text and what it becomes. Its pages are
// left untouched until written (new char[n] does not clear them).
class FileText::Block {
public:
    explicit Block(size_t capacity) : bytes(new char[capacity]), room(capacity) {}

    char *data() const { return bytes.get(); }
    size_t size() const { return room; }

private:
    std::unique_ptr<char[]> bytes;
    size_t room;
};

namespace fileio {

// Room for a text of n bytes once each of its bytes may have become two: a
// lone CR or LF grows into CR LF where it stands.
inline size_t roomToGrow(size_t n) { return 2 * n + 2; }

// The whole file in one read, into a block with room for its line breaks to
// grow; a file whose size the system does not know is read until its end.
// readSome(p, n) reads at most n bytes to p: their count, 0 at the end, -1
// on an error.
template <typename ReadSome>
std::unique_ptr<FileText::Block> readAll(ReadSome readSome, size_t expected, size_t capacity, size_t &size)
{
    auto block = std::make_unique<FileText::Block>(roomToGrow(expected));
    size = 0;
    // One byte more than the file holds shows its end without a regrowth.
    size_t room = expected + 1;
    for (;;) {
        if (size == room) {
            if (size > capacity)
                throw EOutOfResources();
            room = std::max<size_t>(room * 2, 64 * 1024);
            auto grown = std::make_unique<FileText::Block>(roomToGrow(room));
            std::memcpy(grown->data(), block->data(), size);
            block = std::move(grown);
        }
        const int64_t n = readSome(block->data() + size, room - size);
        if (n < 0)
            throw Exception("Stream read error");
        if (n == 0)
            return block;
        size += size_t(n);
        if (size > capacity)
            throw EOutOfResources();
    }
}

} // namespace fileio

} // namespace vcl
