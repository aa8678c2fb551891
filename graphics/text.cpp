// Character strings: the scanner of escape commands, the stroke fonts 1 to
// 7 and the simple character set drawn by the package, and the two forms of
// device text (the text instruction with its baseline and up points, and
// the text matrix form for the simple set's font 0).
//
// The scanner's escape commands (after the escape character, "*" unless
// CESCAP changed it): "." ends the string, "C" returns to the start of the
// line, "N" starts a new line one character height down, "L" and "U" switch
// lower- and upper-case mode, "P" does nothing, "S" makes the next
// character special (+128), a second escape character is the character
// itself; anything else is a string error (code 172) that ends the text.
//
// What holds:
//  - every point a generator produces goes through the point output, so the
//    transformation and clipping apply to software text as to lines;
//  - after a text the current point is at its end, along the text
//    direction;
//  - a text from data is drawn as written once escape_text() has doubled its
//    escape characters.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "graphics/glyphs.h"
#include "graphics/internal/state.h"
#include "graphics/stroke_fonts.h"

namespace brx::graphics {
namespace {

constexpr int kPiece = 80;

enum ScanStatus { kFull = 1, kEnd = 2, kReturn = 3, kNewLine = 4, kError = 6 };

struct Scanner {
    std::string_view text;
    std::size_t pos = 0;
    bool lower = false;
    int zeros = 0;

    // The next piece of at most 80 codes into BUF.
    int scan(std::vector<int>& buf) {
        const GraphicsState& s = graphics_state();
        buf.clear();
        while (pos < text.size()) {
            int c = static_cast<unsigned char>(text[pos++]);
            if (c == 0) {
                if (++zeros >= 3) {
                    ERRHND(172, 0);
                    return kError;
                }
            } else {
                zeros = 0;
            }
            if (c == s.escape) {
                if (pos >= text.size()) return kEnd;
                const int d = static_cast<unsigned char>(text[pos++]);
                if (d == '.') return kEnd;
                if (d == 'C') return kReturn;
                if (d == 'N') return kNewLine;
                if (d == 'L') { lower = true; continue; }
                if (d == 'U') { lower = false; continue; }
                if (d == 'P') continue;
                if (d == 'S') {
                    if (pos >= text.size()) return kEnd;
                    c = (static_cast<unsigned char>(text[pos++]) + 128) & 255;
                } else if (d == s.escape) {
                    c = d;
                } else {
                    ERRHND(172, 0);
                    return kError;
                }
            }
            if (lower && c >= 65 && c <= 93) c += 32;
            if (c < 32) c = 32;
            if (s.soft_chars == 1 && s.font == 6) {
                if (c >= 176 && c <= 223) c = 32;
            } else if (c >= 128 && c <= 159) {
                c = 32;
            }
            buf.push_back(c);
            if (static_cast<int>(buf.size()) == kPiece) return kFull;
        }
        return kEnd;
    }
};

int stroke_font() {
    const GraphicsState& s = graphics_state();
    return s.font >= 1 && s.font <= 7 ? s.font : 0;
}

using GlyphData = fonts::GlyphSlot;

GlyphData glyph_of(int font, int code) { return fonts::glyph_slot(font, code, graphics_state().language); }

// The step of one character along the text direction.
float glyph_step(int font, int code) {
    const GraphicsState& s = graphics_state();
    if (font == 0 || s.proportional == 0) return s.size_w;
    return s.size_w * static_cast<float>(glyph_of(font, code).width) / 21.0f;
}

float piece_width(const std::vector<int>& buf) {
    const GraphicsState& s = graphics_state();
    const int font = s.soft_chars == 1 ? stroke_font() : 0;
    float w = 0.0f;
    for (int c : buf) w += glyph_step(font, c);
    return w;
}

// Rotate and shear a point of the character box.
std::array<float, 2> orient(float x, float y) {
    const GraphicsState& s = graphics_state();
    const float xs = x + s.shear * y;
    return {xs * s.text_cos - y * s.text_sin, y * s.text_cos + xs * s.text_sin};
}

void step(float dx, float dy, int pen) { PNTOUT(dx, dy, 0.0f, 0.0f, PointMode::Relative, pen); }

void sync_point() {
    const GraphicsState& s = graphics_state();
    PNTOUT(s.user_point[0], s.user_point[1], s.user_point[2], 1.0f, PointMode::Absolute, 0);
}

// The strokes of one glyph of a stroke font, from its character origin.
void draw_glyph(int font, int code) {
    GraphicsState& s = graphics_state();
    const fonts::StrokeFont& f = fonts::kStrokeFonts[font];
    const GlyphData g = glyph_of(font, code);
    const bool prop = s.proportional != 0;
    const float stepw = prop ? s.size_w * static_cast<float>(g.width) / 21.0f : s.size_w;
    const int offset = prop ? -10 : (21 - g.width) / 2 - 10;
    const float sx = s.size_w * s.size_fx / 21.0f / 0.7f;
    const float sy = s.size_h * s.size_fy / 21.0f;
    float px = 0.0f, py = 0.0f;
    std::array<int, 16> stack{};
    int depth = 0;
    int i = f.first_stroke + g.start;
    const int limit = static_cast<int>(std::size(fonts::kStrokes));
    for (int guard = 0; guard < 100000 && i < limit; ++guard) {
        const int w = fonts::kStrokes[i];
        const int kind = w >> 12;
        if (kind == 0) {
            if (depth == 0) break;
            i = stack[static_cast<std::size_t>(--depth)];
            continue;
        }
        if (kind == 1) {
            if (depth < static_cast<int>(stack.size())) stack[static_cast<std::size_t>(depth++)] = i + 1;
            i = f.first_stroke + (w & 0xfff);
            continue;
        }
        const int x = (w >> 6) & 63;
        const int y = (w & 63) - 11;
        const float ys = static_cast<float>(y) * sy;
        const float xs = static_cast<float>(x + offset) * sx + s.shear * ys;
        const float X = xs * s.text_cos - ys * s.text_sin;
        const float Y = ys * s.text_cos + xs * s.text_sin;
        step(X - px, Y - py, kind == 2 ? 1 : 0);
        px = X;
        py = Y;
        ++i;
    }
    const float nx = stepw * s.text_cos, ny = stepw * s.text_sin;
    step(nx - px, ny - py, 0);
}

int simple_value(int b) {
    const int v = b & 15;
    return v <= 10 ? v : 10 - v;
}

// One character of the simple set, from its character origin.
void draw_simple(int code) {
    const GraphicsState& s = graphics_state();
    const int c = code >= 0 && code < 128 ? code : 32;
    int i = fonts::kSimpleIndex[c];
    float x = 0.0f, y = 0.0f, px = 0.0f, py = 0.0f;
    std::array<int, 8> stack{};
    int depth = 0;
    const int limit = static_cast<int>(std::size(fonts::kSimpleBytes));
    const float ux = s.size_w * s.size_fx / 4.0f, uy = s.size_h * s.size_fy / 6.0f;
    for (int guard = 0; guard < 10000 && i < limit; ++guard) {
        const int b = fonts::kSimpleBytes[i];
        const int kind = b >> 5;
        const int pen = (b >> 4) & 1;
        if (kind == 0) {
            if (depth == 0) break;
            i = stack[static_cast<std::size_t>(--depth)];
            continue;
        }
        if (kind >= 4) {
            if (i + 1 >= limit) break;
            if (depth < static_cast<int>(stack.size())) stack[static_cast<std::size_t>(depth++)] = i + 2;
            i = fonts::kSimpleBytes[i + 1] + 256 * (b & 15);
            continue;
        }
        if (kind == 1) {
            x = static_cast<float>(simple_value(b)) * ux;
            ++i;
        } else if (kind == 2) {
            y = static_cast<float>(simple_value(b)) * uy;
            ++i;
        } else {
            y = static_cast<float>(simple_value(b)) * uy;
            if (i + 1 < limit) x = static_cast<float>(simple_value(fonts::kSimpleBytes[i + 1])) * ux;
            i += 2;
        }
        const std::array<float, 2> p = orient(x, y);
        step(p[0] - px, p[1] - py, pen);
        px = p[0];
        py = p[1];
    }
    const std::array<float, 2> next = orient(s.size_w, 0.0f);
    step(next[0] - px, next[1] - py, 0);
}

// The clip test of a text's box: 0 inside, 1 partly outside, 4 outside.
int STRBOX(float width) {
    const GraphicsState& s = graphics_state();
    const float h = s.size_h;
    const float cx[4] = {0.0f, width, width, 0.0f};
    const float cy[4] = {0.0f, 0.0f, h, h};
    int all = ~0, any = 0;
    for (int i = 0; i < 4; ++i) {
        const std::array<float, 2> d = orient(cx[i], cy[i]);
        const float in[4] = {s.user_point[0] + d[0], s.user_point[1] + d[1], s.user_point[2], 1.0f};
        float p[4] = {in[0], in[1], in[2], in[3]};
        if (s.not_identity) transform_point(s.matrix, in, p);
        const float w = p[3] != 0.0f ? p[3] : 1.0f;
        const int c = outcode(p[0] / w, p[1] / w, p[2] / w);
        all &= c;
        any |= c;
    }
    if (all != 0) return 4;
    return any != 0 ? 1 : 0;
}

// Codes two per word, the first in the high byte.
void STRPCK(int cls, int sub_code, const std::vector<int>& codes) {
    GraphicsState& s = graphics_state();
    const int n = static_cast<int>(codes.size());
    s.instr.words[0] = command_word(cls, sub_code, n);
    int w = 2;
    for (int i = 0; i < n; i += 2) {
        const int first = codes[static_cast<std::size_t>(i)] & 255;
        const int second = i + 1 < n ? codes[static_cast<std::size_t>(i + 1)] & 255 : 0;
        s.instr.word(w++) = first * 256 + second;
    }
    s.instr.word_count = w - 1;
    SNDINS();
}

void send_device_state() {
    GraphicsState& s = graphics_state();
    if (s.language_changed || s.font_changed) {
        EMITOP(kClsAttribute, kAttrCharSet, s.device_language);
        EMITOP(kClsAttribute, kAttrFont, s.device_font);
        s.language_changed = false;
        s.font_changed = false;
    }
    if (s.size_l_changed) {
        const float p[2] = {s.size_fx, s.size_fy};
        EMITPR_reals(kClsGeometry, kGeoCharSize, p);
        s.size_l_changed = false;
    }
    if (s.orientation_changed) {
        // Alignment fraction 0 (the text starts at its point) and the
        // direction in radians.
        const float p[2] = {0.0f, std::atan2(s.text_sin, s.text_cos)};
        EMITPR_reals(kClsGeometry, kGeoTextOrientation, p);
        s.orientation_changed = false;
    }
}

// Device text: the text instruction after its origin, baseline end and up
// point.
void HWTEXT(const std::vector<int>& buf, float width) {
    GraphicsState& s = graphics_state();
    if (buf.empty()) return;
    if (s.clipping && STRBOX(width) == 4) return;
    send_device_state();
    const bool clip = s.clipping;
    s.clipping = false;
    const std::array<float, 3> o = s.user_point;
    const std::array<float, 2> base = orient(width, 0.0f);
    const std::array<float, 2> up = orient(0.0f, s.size_h);
    PNTOUT(o[0], o[1], o[2], 1.0f, PointMode::Absolute, 0);
    PNTOUT(o[0] + base[0], o[1] + base[1], o[2], 1.0f, PointMode::Second, 1);
    PNTOUT(o[0] + up[0], o[1] + up[1], o[2], 1.0f, PointMode::Third, 1);
    s.clipping = clip;
    STRPCK(kClsText, kTxtCharacters, buf);
}

// The simple set's font 0 as device text with the text matrix.
void matrix_text(const std::vector<int>& buf) {
    GraphicsState& s = graphics_state();
    if (s.size_l_changed) {
        const float p[2] = {s.size_fx, s.size_fy};
        EMITPR_reals(kClsGeometry, kGeoCharSize, p);
        s.size_l_changed = false;
    }
    if (s.pen) {
        const float in[4] = {s.device_point[0], s.device_point[1], s.device_point[2], s.device_point[3]};
        const float w = in[3] != 0.0f ? in[3] : 1.0f;
        send_move(in[0] / w, in[1] / w, in[2] / w);
        s.pen = false;
    }
    send_line_kind(1);
    std::array<float, 16> m = {s.text_cos * s.size_w,
                               s.text_sin * s.size_w,
                               0,
                               0,
                               (s.shear * s.text_cos - s.text_sin) * s.size_h,
                               (s.text_cos + s.shear * s.text_sin) * s.size_h,
                               0,
                               0,
                               0,
                               0,
                               1,
                               0,
                               0,
                               0,
                               0,
                               1};
    if (s.not_identity) MATMUL(s.matrix, m, m);
    EMITPR_reals(kClsGeometry, kGeoTextMatrix, m);
    STRPCK(kClsText, kTxtCodes, buf);
    EMITOP(kClsGeometry, kGeoTextEnd, 0);
}

// Draw one piece by the software path (STRSOF) and move the current point
// on by its width.
void STRSOF(const std::vector<int>& buf) {
    GraphicsState& s = graphics_state();
    const float width = piece_width(buf);
    const std::array<float, 3> start = s.user_point;
    const bool clip = s.clipping;
    const int box = clip ? STRBOX(width) : 0;
    const int font = stroke_font();
    sync_point();
    if (font != 0) {
        if (box != 4) {
            if (box == 0) s.clipping = false;
            for (int c : buf) draw_glyph(font, c);
            s.clipping = clip;
        }
    } else if (box != 4) {
        if (box == 0) s.clipping = false;
        if (box == 0 && buf.size() > 2 && (slot_word(2) & kCapDeviceText) != 0) {
            matrix_text(buf);
        } else {
            for (int c : buf) draw_simple(c);
        }
        s.clipping = clip;
    }
    const std::array<float, 2> d = orient(width, 0.0f);
    s.user_point = {start[0] + d[0], start[1] + d[1], start[2]};
    sync_point();
}

}  // namespace

void TXTOUT(std::string_view text) {
    GraphicsState& s = graphics_state();
    Scanner scanner{text};
    std::vector<int> buf;
    buf.reserve(kPiece);
    std::array<float, 3> line_start = s.user_point;
    for (;;) {
        const int status = scanner.scan(buf);
        if (!buf.empty()) {
            if (s.soft_chars == 1) {
                STRSOF(buf);
            } else {
                const float width = piece_width(buf);
                HWTEXT(buf, width);
                const std::array<float, 2> d = orient(width, 0.0f);
                s.user_point = {s.user_point[0] + d[0], s.user_point[1] + d[1], s.user_point[2]};
                sync_point();
            }
        }
        if (status == kFull) continue;
        if (status == kReturn || status == kNewLine) {
            if (status == kNewLine) {
                const std::array<float, 2> down = orient(0.0f, -s.size_h);
                line_start = {line_start[0] + down[0], line_start[1] + down[1], line_start[2]};
            }
            s.user_point = line_start;
            sync_point();
            continue;
        }
        break;
    }
}

void TXTBOX(std::string_view text, float& width, int& lines, bool device_measure) {
    GraphicsState& s = graphics_state();
    width = 0.0f;
    lines = 1;
    Scanner scanner{text};
    std::vector<int> buf;
    float line = 0.0f;
    bool measured = false;
    const auto end_line = [&] {
        float w = line;
        if (!measured && w > 0.0f) w -= (1.0f - s.size_fx) * s.size_w;
        width = std::max(width, w);
        line = 0.0f;
        measured = false;
    };
    for (;;) {
        const int status = scanner.scan(buf);
        if (!buf.empty()) {
            if (device_measure) {
                send_device_state();
                const int n = static_cast<int>(buf.size());
                for (int i = 0; i < n; ++i) s.instr.word(i + 1) = buf[static_cast<std::size_t>(i)];
                s.ctl.answer = -n;
                const std::array<float, 2> wv = orient(s.size_w, 0.0f);
                const std::array<float, 2> hv = orient(0.0f, s.size_h);
                s.ctl.set_real_arg(1, wv[0]);
                s.ctl.set_real_arg(2, wv[1]);
                s.ctl.set_real_arg(3, hv[0]);
                s.ctl.set_real_arg(4, hv[1]);
                SNDCTL(5, kCtlTextExtent);
                line += std::hypot(s.ctl.real_arg(1), s.ctl.real_arg(2));
                measured = true;
            } else {
                line += piece_width(buf);
            }
        }
        if (status == kFull) continue;
        if (status == kNewLine) {
            end_line();
            ++lines;
            continue;
        }
        if (status == kReturn) {
            end_line();
            continue;
        }
        end_line();
        break;
    }
}

}  // namespace brx::graphics
