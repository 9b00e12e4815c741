// Whether a file that is no video stream holds video that --demux would read: the container it
// begins as, told from its first MiB.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "source/container_kind.h"

// The bytes of a file that tell whether --demux would find video in it: its first MiB.
constexpr std::size_t container_hint_bytes = std::size_t{1} << 20;

// True when `bytes`, the first of a file, begin as a container's first packet may: with a pack
// start code, with a transport sync byte, or with one after the 4-byte prefix of a 192-byte
// packet. Only such a file needs its first MiB kept for container_with_video.
bool may_begin_as_container(const unsigned char* bytes, std::size_t size);

// The ContainerKind of the container whose first packet begins `bytes`, the first of a file (up
// to container_hint_bytes of them), when --demux finds a sequence header in its video within
// them; none for anything else: no container, a container cut after its first byte, or one whose
// video has no sequence header in these bytes.
std::optional<ContainerKind> container_with_video(const std::vector<unsigned char>& bytes);
