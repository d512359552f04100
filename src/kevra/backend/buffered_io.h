#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "kevra/backend/file_system.h"

namespace kevra {

constexpr size_t kCompactionBufferSize = 64000;

// Streams a file through a buffer that grows only when one piece needs more room.
class BufferedFileReader {
public:
    explicit BufferedFileReader(File &file, size_t bufferSize = kCompactionBufferSize);

    // Tries to make n bytes available from the buffer position; returns how many are.
    size_t loadBytes(size_t n);
    size_t remainingInBuffer() const { return bufferedBytes_ - position_; }
    void skip(size_t n) { position_ += n; }
    // Moves on to a later place in the file. Bytes in between are not read: a compaction passes
    // over tens of megabytes of dead frames.
    void skipTo(int64_t position);
    const uint8_t *current() const { return buffer_.data() + position_; }
    int64_t filePosition() const { return fileOffset_ - static_cast<int64_t>(bufferedBytes_ - position_); }

private:
    File &file_;
    std::vector<uint8_t> buffer_;
    size_t bufferedBytes_ = 0;
    size_t position_ = 0;
    int64_t fileOffset_ = 0;
};

// Collects bytes and writes them in pieces of about the buffer size.
class BufferedFileWriter {
public:
    explicit BufferedFileWriter(File &file, size_t maxBufferSize = kCompactionBufferSize);
    void add(const uint8_t *data, size_t n);
    size_t pending() const { return bytes_.size(); }
    size_t maxBufferSize() const { return maxBufferSize_; }
    void flush();

private:
    File &file_;
    size_t maxBufferSize_;
    std::vector<uint8_t> bytes_;
    int64_t written_ = 0;
};

} // namespace kevra
