// The counting stands in for Cairo's own functions in the test program, which the code under
// test calls, and hands each call on to Cairo. Compiled into each test program (an archive's
// member that nothing names would never be linked in).
#include "tests/support/cairocalls.h"

#include <cairo.h>
#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<long> g_glyphDraws{0};
std::atomic<long> g_surfacesMade{0};

template <class Fn>
Fn cairoFunction(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace tbtest {

CairoCalls cairoCalls() {
    return {g_glyphDraws.load(), g_surfacesMade.load()};
}

}  // namespace tbtest

extern "C" {

void cairo_show_glyphs(cairo_t* cr, const cairo_glyph_t* glyphs, int count) {
    using Fn = void (*)(cairo_t*, const cairo_glyph_t*, int);
    static const Fn real = cairoFunction<Fn>("cairo_show_glyphs");
    ++g_glyphDraws;
    real(cr, glyphs, count);
}

cairo_surface_t* cairo_image_surface_create(cairo_format_t format, int width, int height) {
    using Fn = cairo_surface_t* (*)(cairo_format_t, int, int);
    static const Fn real = cairoFunction<Fn>("cairo_image_surface_create");
    ++g_surfacesMade;
    return real(format, width, height);
}

cairo_surface_t* cairo_image_surface_create_for_data(unsigned char* data, cairo_format_t format, int width,
                                                     int height, int stride) {
    using Fn = cairo_surface_t* (*)(unsigned char*, cairo_format_t, int, int, int);
    static const Fn real = cairoFunction<Fn>("cairo_image_surface_create_for_data");
    ++g_surfacesMade;
    return real(data, format, width, height, stride);
}

}  // extern "C"
