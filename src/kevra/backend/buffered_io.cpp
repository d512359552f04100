/*
 * Buffers a File for streaming passes. The reader keeps a window of file bytes that it refills
 * from fileOffset_. The writer appends bytes in memory and writes them at a running offset on each
 * flush.
 */
#include "kevra/backend/buffered_io.h"

#include <cstring>

namespace kevra {

BufferedFileReader::BufferedFileReader(File &file, size_t bufferSize) : file_(file), buffer_(bufferSize) {}

size_t BufferedFileReader::loadBytes(size_t n) {
    const size_t left = bufferedBytes_ - position_;
    // With fewer than n bytes left, the unread tail moves to the front of the buffer, into a
    // larger one when n exceeds its size, and the rest is filled from the file. A short read at
    // end of file leaves fewer than n.
    if (left < n) {
        if (buffer_.size() < n) {
            std::vector<uint8_t> bigger(n);
            if (left) std::memcpy(bigger.data(), buffer_.data() + position_, left);
            buffer_.swap(bigger);
        } else if (left) {
            std::memmove(buffer_.data(), buffer_.data() + position_, left);
        }
        position_ = 0;
        const size_t got = file_.readAt(buffer_.data() + left, buffer_.size() - left, fileOffset_);
        bufferedBytes_ = left + got;
        fileOffset_ += static_cast<int64_t>(got);
    }
    return bufferedBytes_ - position_;
}

void BufferedFileReader::skipTo(int64_t position) {
    const int64_t at = filePosition();
    // A target inside the buffered window only moves the position. A target beyond it drops the
    // buffer, so the next loadBytes reads from there.
    if (position - at <= static_cast<int64_t>(remainingInBuffer())) {
        position_ += static_cast<size_t>(position - at);
        return;
    }
    bufferedBytes_ = position_ = 0;
    fileOffset_ = position;
}

BufferedFileWriter::BufferedFileWriter(File &file, size_t maxBufferSize) : file_(file), maxBufferSize_(maxBufferSize) {
    bytes_.reserve(maxBufferSize);
}

void BufferedFileWriter::add(const uint8_t *data, size_t n) { bytes_.insert(bytes_.end(), data, data + n); }

void BufferedFileWriter::flush() {
    if (bytes_.empty()) return;
    file_.writeAt(bytes_.data(), bytes_.size(), written_);
    written_ += static_cast<int64_t>(bytes_.size());
    bytes_.clear();
}

} // namespace kevra
