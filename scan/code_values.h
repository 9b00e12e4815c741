// Start-code values (ISO/IEC 11172-2 and 13818-2) that the analyser acts on, named once.
#pragma once

constexpr int picture_start_code = 0x00;
constexpr int sequence_header_code = 0xB3;
constexpr int extension_start_code = 0xB5;
constexpr int sequence_end_code = 0xB7;
constexpr int group_start_code = 0xB8;
constexpr int last_slice_code = 0xAF;  // slices are 0x01 to 0xAF

// True for the values that the scan stops at: the picture start code, and 0xB3 to 0xB8
// (sequence header, extension, sequence end and GOP codes, and the reserved 0xB4 and 0xB6).
constexpr bool is_scan_code(int code) {
  return code == picture_start_code || (code >= sequence_header_code && code <= group_start_code);
}

// True for the values of slice start codes, which a scan yields only when asked.
constexpr bool is_slice_code(int code) {
  return code >= 0x01 && code <= last_slice_code;
}
