// A copy of the first bytes of a byte stream, kept as the stream reads them, to be looked at again
// once the stream has moved past them.
#pragma once

#include <cstddef>
#include <vector>

#include "source/byte_stream.h"

// From now on keeps in `copy` the stream's bytes from its start, up to `limit` of them: those of
// the block it holds, which must be its first, and those of every block it reads after. `copy`
// must outlive the stream's source; the stream reads as before.
void keep_first_bytes(ByteStream& stream, std::vector<unsigned char>& copy, std::size_t limit);

// Reads the stream on, block by block, until `copy`, kept by keep_first_bytes, holds `limit`
// bytes or the input ends; a read that fails ends it too. The stream is left wherever that is.
void read_first_bytes(ByteStream& stream, const std::vector<unsigned char>& copy,
                      std::size_t limit);
