// Start-code values (ISO/IEC 11172-2 and 13818-2) that the analyser acts on, named once.
#pragma once

constexpr int picture_start_code = 0x00;
constexpr int first_slice_code = 0x01;
constexpr int last_slice_code = 0xAF;
constexpr int reserved_code_b0 = 0xB0;
constexpr int reserved_code_b1 = 0xB1;
constexpr int user_data_start_code = 0xB2;
constexpr int sequence_header_code = 0xB3;
constexpr int sequence_error_code = 0xB4;
constexpr int extension_start_code = 0xB5;
constexpr int reserved_code_b6 = 0xB6;
constexpr int sequence_end_code = 0xB7;
constexpr int group_start_code = 0xB8;
constexpr int first_system_code = 0xB9;  // 0xB9 to 0xFF: the codes of system and program streams

// extension_start_code_identifier, the top 4 bits of the byte after an extension start code.
constexpr int sequence_extension_id = 1;
constexpr int sequence_display_extension_id = 2;
constexpr int picture_coding_extension_id = 8;

// picture_structure of a picture coding extension: the two fields, or a frame.
constexpr int top_field = 1;
constexpr int bottom_field = 2;
constexpr int frame_picture = 3;

// Pictures above this vertical_size carry slice_vertical_position_extension in each slice.
constexpr int tall_picture_lines = 2800;

// True for the values a video elementary stream never holds: the reserved 0xB0, 0xB1 and 0xB6,
// and the system codes.
constexpr bool is_unexpected_code(int code) {
  return code == reserved_code_b0 || code == reserved_code_b1 || code == reserved_code_b6 ||
         code >= first_system_code;
}

// True for the values that the scan stops at: the picture start code, 0xB3 to 0xB8 (sequence
// header, sequence error, extension, sequence end and GOP codes, and the reserved 0xB6), and the
// other codes that an elementary stream never holds; slices and user data are passed over.
constexpr bool is_scan_code(int code) {
  // 0xB0 and up but user data: one comparison fewer in the search's loops than the list.
  return code == picture_start_code || (code >= reserved_code_b0 && code != user_data_start_code);
}
static_assert(is_scan_code(sequence_error_code) && is_scan_code(group_start_code) &&
                  is_scan_code(first_system_code) && is_unexpected_code(reserved_code_b1) &&
                  !is_scan_code(user_data_start_code) && !is_scan_code(last_slice_code),
              "the scan stops at the codes it acts on and at those video never holds");

// True for the sequence header, GOP and sequence-end codes: each ends the slices, and the data,
// of the picture before it.
constexpr bool ends_picture(int code) {
  return code == sequence_header_code || code == group_start_code || code == sequence_end_code;
}

// True for the values of slice start codes, which a scan yields only when asked.
constexpr bool is_slice_code(int code) {
  return code >= first_slice_code && code <= last_slice_code;
}
