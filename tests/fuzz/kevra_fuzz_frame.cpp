// Reads frame after frame from the input, as the load does, until the end, a torn frame or an error.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "kevra/binary/binary_reader.h"
#include "kevra/error.h"

using kevra_fuzz::check;

// Each pass checks that a frame starts where the reader stood, is at least 8 bytes long, leaves
// the reader at its end and lifts the limit on the rest of the input. A null frame, the torn case,
// must not move the reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kevra::BinaryReaderImpl reader(data, size, kevra_fuzz::builtInRegistry());
    // KevraError, RangeError and FormatError are expected for bad input and end the run quietly.
    // Any other exception escapes the target.
    try {
        while (reader.availableBytes() != 0) {
            const size_t start = reader.usedBytes();
            kevra::FramePtr frame = reader.readFrame(static_cast<int64_t>(start));
            if (!frame) {
                check(reader.usedBytes() == start, "a torn frame moved the read position");
                break;
            }
            check(frame->offset == static_cast<int64_t>(start), "frame offset is not where it starts");
            check(frame->length.has_value() && *frame->length >= 8, "frame length missing or below 8");
            check(reader.usedBytes() == start + static_cast<size_t>(*frame->length),
                  "read position is not at the end of the frame");
            check(reader.availableBytes() == size - reader.usedBytes(), "limit not lifted after a frame");
            check(!frame->deleted || frame->value().isNull(), "deletion frame carries a value");
        }
    } catch (const kevra::KevraError &) {
    } catch (const kevra::RangeError &) {
    } catch (const kevra::FormatError &) {
    }
    return 0;
}
