// The chart of picture sizes, in SVG 1.1: the coded size of every picture in bitstream order,
// coloured by type, placed at its start in time where the duration is known, with axes, I-picture
// lines, the bit rate of each second as a line with its own axis, and a legend; above 2,000
// pictures, columns of the largest and mean size of each type.
#include "report/svg_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "report/error_lines.h"
#include "report/escape.h"
#include "report/script_report.h"
#include "stream/display_time.h"

namespace {

// The layout of a panel, in pixels: the plot sits between the heading and the axis labels.
constexpr double chart_width = 960;
constexpr double plot_left = 72;
constexpr double plot_right = 872;  // room on the right for the bit rate's axis
constexpr double plot_top = 64;
constexpr double plot_height = 200;
constexpr double panel_height = 352;
constexpr double char_width = 7.0;    // a generous width of a character at 12 px
constexpr double char_em = 7.0 / 12;  // the same, in parts of the font size
constexpr std::size_t most_bars = 2000;

// Okabe-Ito colours, which readers with any common colour blindness tell apart: I vermillion,
// P blue, B bluish green, and D and ? (types 0 and 4 to 7) reddish purple.
const char* type_colour(char letter) {
  switch (letter) {
    case 'I':
      return "#D55E00";
    case 'P':
      return "#0072B2";
    case 'B':
      return "#009E73";
    default:
      return "#CC79A7";
  }
}

// Index of a letter among the four kinds the chart tells apart.
int kind_of(char letter) {
  return letter == 'I' ? 0 : letter == 'P' ? 1 : letter == 'B' ? 2 : 3;
}
constexpr char kind_letters[4] = {'I', 'P', 'B', '?'};

// The pictures of the file being read, a word each: the coding type in the top 3 bits, the size
// below them. A size of size_mask or more is held as size_mask there and whole in large_sizes,
// with the picture's index. A deque grows without copying what it holds: 4 bytes a picture.
constexpr int type_shift = 29;
constexpr std::uint32_t size_mask = (std::uint32_t{1} << type_shift) - 1;
// Where the duration is known, each picture's time on screen in ticks, the difference of its
// start and the next one's: 4 bytes more a picture.
struct ChartPictures {
  std::deque<std::uint32_t> words;
  std::vector<std::pair<std::size_t, std::uint32_t>> large_sizes;
  std::deque<std::uint32_t> shown;
  long long last_start = -1;
  bool timed = true;  // every picture's start is known
};

// The document of a run: the panels so far, and their height.
struct Chart {
  std::string body;
  double document_height = 0;
};

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string out = text;
  if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0) out.resize(out.size() - 2);
  return out;
}

// A step of 1, 2 or 5 times a power of ten that cuts `range` into at most `most` parts.
double nice_step(double range, int most) {
  if (range <= 0) return 1;
  const double rough = range / most;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= rough) return factor * power;
  }
  return 10 * power;
}

// The widths of the UTF-8 character at `at` in characters of char_em: 2 for the characters of
// East Asian scripts, each as wide as the font size (Hangul, CJK, kana, full-width forms), and
// for those beyond U+FFFF (emoji, more CJK); else 1.
std::size_t character_widths(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  if (byte(0) >= 0xF0) return 2;
  if (byte(0) < 0xE0 || at + 2 >= text.size()) return 1;
  const unsigned code = (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
  const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                    (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                    (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                    (code >= 0xFFE0 && code <= 0xFFE6);
  return wide ? 2 : 1;
}

// The text cut with an ellipsis to fit `width` pixels at `font_size`, a character taking at
// most char_em of the font size (bold a tenth more), twice that for a wide one, at a character
// boundary of UTF-8.
std::string fitted(const std::string& text, double width, double font_size, bool bold) {
  const double each = font_size * char_em * (bold ? 1.1 : 1.0);
  const auto most = static_cast<std::size_t>(width / each);
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    characters += character_widths(text, at);
    if (characters >= most) return text.substr(0, at) + "\xE2\x80\xA6";
  }
  return text;
}

// The letter of picture i of the file.
char letter_at(const ChartPictures& pictures, std::size_t i) {
  return script_letter(static_cast<int>(pictures.words[i] >> type_shift));
}

// The size of picture i of the file, up to UINT32_MAX.
std::uint32_t size_at(const ChartPictures& pictures, std::size_t i) {
  const std::uint32_t size = pictures.words[i] & size_mask;
  if (size < size_mask) return size;
  // The large sizes were added in picture order: sorted by index.
  return std::lower_bound(pictures.large_sizes.begin(), pictures.large_sizes.end(),
                          std::pair<std::size_t, std::uint32_t>{i, 0})
      ->second;
}

// Empties the pictures held and gives back their memory.
void forget_pictures(ChartPictures& pictures) {
  pictures.words.clear();
  pictures.words.shrink_to_fit();
  pictures.large_sizes.clear();
  pictures.large_sizes.shrink_to_fit();
  pictures.shown.clear();
  pictures.shown.shrink_to_fit();
  pictures.last_start = -1;
  pictures.timed = true;
}

void add_picture(ChartPictures& pictures, const PictureEvent& picture, long long bytes) {
  const auto size = static_cast<std::uint32_t>(std::min<long long>(bytes, UINT32_MAX));
  if (size >= size_mask) pictures.large_sizes.emplace_back(pictures.words.size(), size);
  const auto type = static_cast<std::uint32_t>(picture.coding_type & 7);
  if (picture.start_ticks < 0) pictures.timed = false;
  if (pictures.timed && !pictures.words.empty()) {
    // A picture shows at most 6 fields of at most 1,921,920 ticks: a word holds it.
    pictures.shown.push_back(static_cast<std::uint32_t>(picture.start_ticks - pictures.last_start));
  }
  pictures.last_start = picture.start_ticks;
  pictures.words.push_back(type << type_shift | std::min(size, size_mask));
}

// True when the pictures are placed in time: every start and the duration known.
bool in_time(const ChartPictures& pictures, const FileResult& result) {
  return pictures.timed && result.video.duration_ticks > 0 && !pictures.words.empty() &&
         pictures.shown.size() == pictures.words.size();
}

// The last picture's time on screen, once the duration is known.
void close_timeline(ChartPictures& pictures, const FileResult& result) {
  if (!pictures.timed || pictures.words.empty() || result.video.duration_ticks < 0) return;
  pictures.shown.push_back(
      static_cast<std::uint32_t>(result.video.duration_ticks - pictures.last_start));
}

struct Panel {
  std::string& out;
  double top;
  const ChartPictures& pictures;
  bool timed;           // pictures placed at their starts, else one a step
  double per_tick = 0;  // pixels a tick, where timed
  double step_x = 0;    // pixels a picture, where not
  double y(double bytes, double scale) const {
    return top + plot_top + plot_height - bytes * scale;
  }
  // Where a picture that starts at `start` ticks, or is the `index`th, sits.
  double x(long long start, std::size_t index) const {
    return plot_left +
           (timed ? static_cast<double>(start) * per_tick : static_cast<double>(index) * step_x);
  }
  // Its width, of `shown` ticks, or one step.
  double width(long long shown) const {
    return timed ? static_cast<double>(shown) * per_tick : step_x;
  }
};

void heading(Panel& panel, const FileResult& result) {
  const double top = panel.top;
  panel.out += "<text x=\"" + number(plot_left) + "\" y=\"" + number(top + 24) +
               "\" font-size=\"16\" font-weight=\"bold\">" +
               xml_text(fitted(valid_utf8(result.name), chart_width - 8 - plot_left, 16, true)) +
               "</text>\n";
  const StreamStats& stats = result.stream_stats;
  std::string facts = std::to_string(result.width) + "x" + std::to_string(result.height) + ", " +
                      std::to_string(stats.total_pictures) + " pictures, " +
                      std::to_string(result.figures.ratio) + " to 1";
  const std::string pattern = script_pattern(stats);
  facts += pattern.empty() ? ", no recurring pattern" : ", pattern " + pattern;
  const std::string rate = frame_rate_text(result.facts);
  if (!rate.empty()) facts += ", " + rate + " pictures/s";
  const std::string duration = duration_text(result);
  if (!duration.empty()) facts += ", " + duration + " s";
  if (result.facts.gops != 0) {
    facts += ", " + std::to_string(result.facts.closed_gops) + " of " +
             std::to_string(result.facts.gops) + " GOPs closed";
  }
  panel.out += "<text x=\"" + number(plot_left) + "\" y=\"" + number(top + 44) +
               "\" font-size=\"12\" fill=\"#333\">" +
               xml_text(fitted(facts, chart_width - 8 - plot_left, 12, false)) + "</text>\n";
}

// The axes: bytes up the side, seconds (minutes for long streams) or pictures along the bottom.
void axes(Panel& panel, const FileResult& result, double largest, double scale, double pictures) {
  std::string& out = panel.out;
  const double bottom = panel.top + plot_top + plot_height;
  out += "<g class=\"axes\" font-size=\"11\" fill=\"#333\" stroke=\"none\">\n";
  const double step = nice_step(largest, 5);
  for (double tick = 0; tick <= largest * 1.0001; tick += step) {
    const double y = panel.y(tick, scale);
    out += "<line x1=\"" + number(plot_left - 4) + "\" x2=\"" + number(plot_right) + "\" y1=\"" +
           number(y) + "\" y2=\"" + number(y) + "\" stroke=\"#e4e4e4\" stroke-width=\"0.5\"/>\n";
    out += "<text x=\"" + number(plot_left - 8) + "\" y=\"" + number(y + 4) +
           "\" text-anchor=\"end\">" + number(tick / 1000) + " KB</text>\n";
  }
  const double seconds =
      static_cast<double>(result.video.duration_ticks) / static_cast<double>(ticks_per_second);
  // Ticks at least 70 px apart, so that their labels never meet; long streams count their time
  // in minutes.
  const bool minutes = panel.timed && seconds >= 600;
  const double span = !panel.timed ? pictures : minutes ? seconds / 60 : seconds;
  const char* suffix = !panel.timed ? "" : minutes ? " min" : " s";
  const double per_unit = (plot_right - plot_left) / std::max(span, 1e-9);
  const double unit = nice_step(span, static_cast<int>((plot_right - plot_left) / 70));
  for (double tick = 0; tick <= span * 1.0001; tick += unit) {
    const double x = plot_left + tick * per_unit;
    out += "<line x1=\"" + number(x) + "\" x2=\"" + number(x) + "\" y1=\"" + number(bottom) +
           "\" y2=\"" + number(bottom + 4) + "\" stroke=\"#333\" stroke-width=\"1\"/>\n";
    out += "<text x=\"" + number(x) + "\" y=\"" + number(bottom + 16) +
           "\" text-anchor=\"middle\">" + number(tick) + suffix + "</text>\n";
  }
  out += "<text x=\"" + number((plot_left + plot_right) / 2) + "\" y=\"" + number(bottom + 32) +
         "\" text-anchor=\"middle\">" +
         (panel.timed ? "time, each picture from when those before it have been shown"
                      : "picture number") +
         "</text>\n";
  out += "<line x1=\"" + number(plot_left) + "\" x2=\"" + number(plot_right) + "\" y1=\"" +
         number(bottom) + "\" y2=\"" + number(bottom) + "\" stroke=\"#333\" stroke-width=\"1\"/>\n";
  out += "</g>\n";
}

// The bit rate of each second of the pictures' starts, as a line over the bars with its own axis
// on the right, in kbit/s or Mbit/s.
void bit_rate_line(Panel& panel, const FileResult& result) {
  const ChartPictures& pictures = panel.pictures;
  const long long duration = result.video.duration_ticks;
  const auto seconds =
      static_cast<std::size_t>((duration + ticks_per_second - 1) / ticks_per_second);
  std::vector<double> bits(std::max<std::size_t>(seconds, 1), 0.0);
  long long start = 0;
  for (std::size_t i = 0; i < pictures.words.size(); ++i) {
    bits[std::min(static_cast<std::size_t>(start / ticks_per_second), bits.size() - 1)] +=
        8.0 * size_at(pictures, i);
    start += pictures.shown[i];
  }
  // Each second's bits are its rate; the part of a second at the end is scaled to a rate, and
  // joins the second before it when it is under half a second, too short to tell a rate.
  std::vector<double> lengths(bits.size(), 1.0);
  lengths.back() =
      static_cast<double>(duration - static_cast<long long>(bits.size() - 1) * ticks_per_second) /
      static_cast<double>(ticks_per_second);
  if (bits.size() > 1 && lengths.back() < 0.5) {
    bits[bits.size() - 2] += bits.back();
    lengths[bits.size() - 2] += lengths.back();
    bits.pop_back();
    lengths.pop_back();
  }
  for (std::size_t k = 0; k < bits.size(); ++k) bits[k] /= lengths[k];
  const double most = std::max(1000.0, *std::max_element(bits.begin(), bits.end()));
  const bool mega = most >= 1e6;
  const double unit = mega ? 1e6 : 1e3;
  const double step = nice_step(most / unit, 5);
  const double top = std::ceil(most / unit / step) * step;
  const double scale = plot_height / top;
  const double bottom = panel.top + plot_top + plot_height;
  std::string& out = panel.out;
  out += "<g class=\"bitrate-axis\" font-size=\"11\" fill=\"#222\">\n";
  for (double tick = 0; tick <= top * 1.0001; tick += step) {
    const double y = bottom - tick * scale;
    out += "<line x1=\"" + number(plot_right) + "\" x2=\"" + number(plot_right + 4) + "\" y1=\"" +
           number(y) + "\" y2=\"" + number(y) + "\" stroke=\"#222\"/>\n";
    out += "<text x=\"" + number(plot_right + 7) + "\" y=\"" + number(y + 4) + "\">" +
           number(tick) + "</text>\n";
  }
  out += "<text x=\"" + number(plot_right + 7) + "\" y=\"" + number(panel.top + plot_top - 10) +
         "\">" + (mega ? "Mbit/s" : "kbit/s") + "</text>\n</g>\n";
  // A point at the middle of each second (of the last, longer or shorter, at its middle).
  out += "<path class=\"bitrate\" fill=\"none\" stroke=\"#222\" stroke-width=\"1.5\" d=\"";
  for (std::size_t k = 0; k < bits.size(); ++k) {
    const double from = static_cast<double>(k) * static_cast<double>(ticks_per_second);
    const double to = from + lengths[k] * static_cast<double>(ticks_per_second);
    out += (k == 0 ? "M" : " L") + number(plot_left + (from + to) / 2 * panel.per_tick) + " " +
           number(bottom - bits[k] / unit * scale);
  }
  out += "\"><title>bit rate of each second</title></path>\n";
}

// Each type's count and average size, side by side under the axis label: I, P and B as the
// report has them, D and ? together from the sizes held, which no report adds up.
void legend(Panel& panel, const FileResult& result) {
  const ChartPictures& pictures = panel.pictures;
  long long count[4] = {};
  long long average[4] = {};
  for (int t = 0; t < 3; ++t) {
    count[t] = result.stream_stats.type_stats[t].pictures;
    average[t] = result.figures.type_average[t];
  }
  long long others = 0;
  for (std::size_t i = 0; i < pictures.words.size(); ++i) {
    if (kind_of(letter_at(pictures, i)) == 3) others += size_at(pictures, i);
  }
  count[3] = result.d_pictures + result.other_pictures;
  average[3] = divide_or_zero(others, count[3]);
  double x = plot_left;
  double y = panel.top + plot_top + plot_height + 52;
  panel.out += "<g class=\"legend\" font-size=\"12\">\n";
  for (int kind = 0; kind < 4; ++kind) {
    if (count[kind] == 0) continue;
    const std::string label =
        std::string(kind == 3 ? "D and ?" : std::string(1, kind_letters[kind])) + ": " +
        std::to_string(count[kind]) + " pictures, average " + std::to_string(average[kind]) +
        " bytes";
    const double width = 18 + static_cast<double>(label.size()) * char_width;
    if (x > plot_left && x + width > chart_width - 8) {
      // No room left on this line: the next line, under the first entry.
      x = plot_left;
      y += 18;
    }
    panel.out += "<rect x=\"" + number(x) + "\" y=\"" + number(y - 10) +
                 "\" width=\"12\" height=\"12\" fill=\"" + type_colour(kind_letters[kind]) +
                 "\"/>\n<text x=\"" + number(x + 18) + "\" y=\"" + number(y) + "\">" + label +
                 "</text>\n";
    x += width + 24;
  }
  std::string notes;
  const std::size_t held = pictures.words.size();
  if (held > most_bars) {
    const std::size_t group = (held + most_bars - 1) / most_bars;
    notes = "Each column holds " + std::to_string(group) +
            " pictures: the pale bar of a type reaches its largest, the solid mark is its mean.";
  }
  if (panel.timed) {
    notes += std::string(notes.empty() ? "" : " ") + "The line: bits a second (right axis).";
  }
  if (!notes.empty()) {
    panel.out += "<text class=\"note\" x=\"" + number(plot_left) + "\" y=\"" + number(y + 18) +
                 "\">" + fitted(notes, chart_width - 8 - plot_left, 12, false) + "</text>\n";
  }
  panel.out += "</g>\n";
}

// Up to most_bars pictures: a bar each, with a title shown on hover, and a faint line at each I.
void bars(Panel& panel, double scale) {
  const ChartPictures& pictures = panel.pictures;
  const double bottom = panel.top + plot_top + plot_height;
  long long start = 0;
  for (std::size_t i = 0; i < pictures.words.size(); ++i) {
    const long long shown = panel.timed ? pictures.shown[i] : 0;
    if (letter_at(pictures, i) == 'I') {
      const double x = panel.x(start, i) + panel.width(shown) / 2;
      panel.out += "<line class=\"i-picture\" x1=\"" + number(x) + "\" x2=\"" + number(x) +
                   "\" y1=\"" + number(panel.top + plot_top) + "\" y2=\"" + number(bottom) +
                   "\" stroke=\"#D55E00\" stroke-opacity=\"0.25\" stroke-width=\"0.5\"/>\n";
    }
    start += shown;
  }
  start = 0;
  for (std::size_t i = 0; i < pictures.words.size(); ++i) {
    const long long shown = panel.timed ? pictures.shown[i] : 0;
    const std::uint32_t size = size_at(pictures, i);
    const char letter = letter_at(pictures, i);
    const double y = panel.y(size, scale);
    const double width = panel.width(shown);
    const double gap = width > 3 ? width * 0.15 : 0;
    const std::string bytes = std::to_string(size);
    panel.out += "<rect class=\"picture\" data-type=\"" + std::string(1, letter) +
                 "\" data-bytes=\"" + bytes + "\" x=\"" + number(panel.x(start, i) + gap / 2) +
                 "\" y=\"" + number(y) + "\" width=\"" + number(std::max(width - gap, 0.1)) +
                 "\" height=\"" + number(bottom - y) + "\" fill=\"" + type_colour(letter) +
                 "\"><title>picture " + std::to_string(i) + ": " + letter + ", " + bytes +
                 " bytes</title></rect>\n";
    start += shown;
  }
}

// More pictures: columns of `group` pictures, each with the range from the mean to the largest
// size of each type present in it, and a mark at the mean.
void columns(Panel& panel, double scale) {
  const ChartPictures& pictures = panel.pictures;
  const std::size_t held = pictures.words.size();
  const std::size_t group = (held + most_bars - 1) / most_bars;
  long long start = 0;
  for (std::size_t first = 0; first < held; first += group) {
    const std::size_t last = std::min(held, first + group) - 1;
    long long count[4] = {};
    long long total[4] = {};
    std::uint32_t largest[4] = {};
    long long shown = 0;
    for (std::size_t i = first; i <= last; ++i) {
      const int kind = kind_of(letter_at(pictures, i));
      const std::uint32_t size = size_at(pictures, i);
      ++count[kind];
      total[kind] += size;
      largest[kind] = std::max(largest[kind], size);
      if (panel.timed) shown += pictures.shown[i];
    }
    const double x = panel.x(start, first);
    const double width =
        std::max(panel.timed ? panel.width(shown) : panel.step_x * static_cast<double>(group), 0.5);
    start += shown;
    panel.out += "<g class=\"column\" data-first=\"" + std::to_string(first) + "\" data-last=\"" +
                 std::to_string(last) + "\">";
    for (int kind = 0; kind < 4; ++kind) {
      if (count[kind] == 0) continue;
      const double mean = static_cast<double>(total[kind]) / static_cast<double>(count[kind]);
      const double top = panel.y(largest[kind], scale);
      const double middle = panel.y(mean, scale);
      const char* colour = type_colour(kind_letters[kind]);
      panel.out += "<rect class=\"largest\" data-type=\"" + std::string(1, kind_letters[kind]) +
                   "\" x=\"" + number(x) + "\" y=\"" + number(top) + "\" width=\"" + number(width) +
                   "\" height=\"" + number(std::max(middle - top, 0.5)) + "\" fill=\"" + colour +
                   "\" fill-opacity=\"0.35\"/><rect class=\"mean\" x=\"" + number(x) + "\" y=\"" +
                   number(middle - 0.75) + "\" width=\"" + number(width) +
                   "\" height=\"1.5\" fill=\"" + colour + "\"/>";
    }
    panel.out += "</g>\n";
  }
}

// A mark above the plot at each note's picture (at the right end for a note of no picture): a
// triangle, black for an error and grey for a warning, with the note's text on hover.
void note_marks(Panel& panel, const FileResult& result) {
  if (result.notes.empty()) return;
  // The pictures' starts are the sums of their times before them: the notes taken in the order of
  // their pictures need one walk over those times.
  std::vector<std::size_t> order(result.notes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return result.notes[a].picture < result.notes[b].picture;
  });
  const std::deque<std::uint32_t>& shown = panel.pictures.shown;
  std::vector<double> xs(result.notes.size(), plot_right);
  long long start = 0;
  std::size_t walked = 0;
  for (const std::size_t k : order) {
    if (result.notes[k].picture < 0) continue;
    const auto picture = static_cast<std::size_t>(result.notes[k].picture);
    for (; panel.timed && walked < picture && walked < shown.size(); ++walked)
      start += shown[walked];
    const long long time = panel.timed && picture < shown.size() ? shown[picture] : 0;
    xs[k] = std::min(plot_right, panel.x(start, picture) + panel.width(time) / 2);
  }
  const double top = panel.top + plot_top;
  panel.out += "<g class=\"notes\">\n";
  for (std::size_t k = 0; k < result.notes.size(); ++k) {
    const Note& note = result.notes[k];
    const double x = xs[k];
    const std::string where =
        (note.picture < 0 ? std::string() : "picture " + std::to_string(note.picture) + ", ") +
        "offset " + std::to_string(note.offset);
    panel.out += "<path class=\"note\" data-kind=\"" + xml_text(note.kind) + "\" data-severity=\"" +
                 severity_name(note.severity) + "\" d=\"M" + number(x - 5) + " " +
                 number(top - 12) + "h10l-5 9z\" fill=\"" +
                 (note.severity == Severity::error ? "#000000" : "#888888") + "\"><title>" +
                 xml_text(note.kind + ": " + where + ": " + note.text) + "</title></path>\n";
  }
  panel.out += "</g>\n";
}

void add_panel(Sink& sink, Chart& chart, ChartPictures& pictures, const FileResult& result) {
  std::string& body = chart.body;
  Panel panel{body, chart.document_height, pictures, false};
  body += "<g class=\"panel\" data-file=\"" + xml_text(result.file) + "\">\n";
  heading(panel, result);
  std::uint32_t most_bytes = 0;
  for (std::size_t i = 0; i < pictures.words.size(); ++i) {
    most_bytes = std::max(most_bytes, size_at(pictures, i));
  }
  const double largest = std::max(1000.0, static_cast<double>(most_bytes));
  // The axis runs to a whole tick above the largest picture.
  const double step = nice_step(largest, 5);
  const double top = std::ceil(largest / step) * step;
  const double scale = plot_height / top;
  const double count = static_cast<double>(std::max<std::size_t>(pictures.words.size(), 1));
  close_timeline(pictures, result);
  panel.timed = in_time(pictures, result);
  panel.step_x = (plot_right - plot_left) / count;
  panel.per_tick = (plot_right - plot_left) / static_cast<double>(result.video.duration_ticks);
  if (pictures.words.size() <= most_bars) {
    bars(panel, scale);
  } else {
    columns(panel, scale);
  }
  axes(panel, result, top, scale, count);
  if (panel.timed) bit_rate_line(panel, result);
  legend(panel, result);
  note_marks(panel, result);
  body += "</g>\n";
  chart.document_height += panel_height;
  forget_pictures(pictures);
  write_error_lines(sink, result);
}

void write_document(Chart& chart) {
  std::string& body = chart.body;
  const double document_height = chart.document_height;
  // A run in which every file failed is still a document, with a line that says so.
  const double height = document_height == 0 ? 40 : document_height;
  std::printf(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%s\" height=\"%s\" "
      "viewBox=\"0 0 %s %s\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n"
      "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n",
      number(chart_width).c_str(), number(height).c_str(), number(chart_width).c_str(),
      number(height).c_str());
  if (document_height == 0) {
    std::printf("<text x=\"%s\" y=\"24\" font-size=\"12\">No stream was analysed.</text>\n",
                number(plot_left).c_str());
  }
  std::fputs(body.c_str(), stdout);
  std::printf("</svg>\n");
  body.clear();
  body.shrink_to_fit();
}

// The panel of one file.
struct SvgFileWriter : FileWriter {
  Chart& chart;
  ChartPictures pictures;
  SvgFileWriter(Sink where, Chart& run_chart) : FileWriter(where), chart(run_chart) {}
  void picture_bytes(const FileResult&, const PictureEvent& picture, long long bytes) override {
    add_picture(pictures, picture, bytes);
  }
  void end_file(const FileResult& result) override { add_panel(sink, chart, pictures, result); }
};

struct SvgWriter : ReportWriter {
  using ReportWriter::ReportWriter;
  Chart chart;
  std::unique_ptr<FileWriter> file_writer(Sink sink) override {
    return std::make_unique<SvgFileWriter>(sink, chart);
  }
  void end_run() override { write_document(chart); }
  // Each file's panel joins the run's document as the file ends.
  bool side_by_side() const override { return false; }
};

}  // namespace

std::unique_ptr<ReportWriter> make_svg_report(Output& output) {
  return std::make_unique<SvgWriter>(output);
}
